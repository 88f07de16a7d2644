#include "FakeSettings.h"
#include "tests/support/TestFiles.h"

#include "uninstallzk/HandOver.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

class TRecordingHost final : public IHandOverHost {
public:
    bool AskUninstall(const std::string& text) override {
        Asked.push_back(text);
        return Yes;
    }
    bool CloseProgram() override {
        ++Closes;
        return Closed;
    }
    void Start(const fs::path& program) override { Started.push_back(program); }

    bool Yes = true, Closed = true;
    int Closes = 0;
    std::vector<std::string> Asked;
    std::vector<fs::path> Started;
};

TEST(HandOver, NamesTheVersionAndStartsTheUninstallerOnlyAfterAYesAndAClose) {
    struct TCase {
        bool Yes, Closed;
        int Closes;
        bool Started;
    };
    for (const TCase c : {TCase{false, true, 0, false}, TCase{true, false, 1, false}, TCase{true, true, 1, true}}) {
        test::TFakeSettings settings;
        TRecordingHost host;
        host.Yes = c.Yes;
        host.Closed = c.Closed;
        EXPECT_EQ(RunUninstaller(host, settings, "/opt/zk", "V40"), c.Started);
        EXPECT_EQ(host.Asked, std::vector<std::string>{"Do you want to uninstall Zentrik?"});
        EXPECT_EQ(host.Closes, c.Closes);
        if (c.Started) {
            EXPECT_EQ(settings.Values, (std::map<std::string, std::string>{{"Versions/Uninstall", "V40"}}));
            EXPECT_EQ(host.Started, std::vector<fs::path>{"/opt/zk/bin/uninstallzk"});
        } else {
            EXPECT_TRUE(settings.Values.empty());
            EXPECT_TRUE(host.Started.empty());
        }
    }
}

TEST(HandOver, RegistersAnInstallationWithAStartMenuFolderOfItsOwn) {
    const fs::path root = test::FreshTestFolder();
    const fs::path prefix = root / "prefix";
    fs::create_directories(prefix / "share" / "applications");
    test::WriteFileBytes(prefix / "share" / "applications" / "zentrik.desktop",
                         "[Desktop Entry]\nType=Application\nExec=zentrik\nTryExec=zentrik\n");
    test::WriteFileBytes(prefix / "share" / "applications" / "dokrano.desktop", "Exec=\"/opt/x y/dokrano\" %f\n");
    test::WriteFileBytes(prefix / "share" / "applications" / "other.desktop", "[Desktop Entry]\n");
    test::TFakeSettings settings;
    RegisterInstallation(settings, prefix, root / "data", "V40");

    const fs::path menu = root / "data" / "applications" / "zentrik";
    EXPECT_EQ(settings.Values, (std::map<std::string, std::string>{
                                   {"Versions/V40/Destination folder", prefix.string()},
                                   {"Versions/V40/Start menu folder", menu.string()}}));
    EXPECT_EQ(test::ReadFileBytes(menu / "zentrik.desktop"),
              "[Desktop Entry]\nType=Application\nExec=" + (prefix / "bin" / "zentrik").string() +
                  "\nTryExec=" + (prefix / "bin" / "zentrik").string() + "\n");
    EXPECT_EQ(test::ReadFileBytes(menu / "dokrano.desktop"), "Exec=\"/opt/x y/dokrano\" %f\n");
    EXPECT_FALSE(fs::exists(menu / "other.desktop"));
    EXPECT_EQ(test::ReadFileBytes(menu / ".zentrik-installation"), "V40\n");

    // Values already there stay as the installation wrote them.
    settings.Values["Versions/V40/Destination folder"] = "/elsewhere";
    fs::remove_all(menu);
    RegisterInstallation(settings, prefix, root / "data", "V40");
    EXPECT_EQ(settings.Values["Versions/V40/Destination folder"], "/elsewhere");
    EXPECT_FALSE(fs::exists(menu));
}

} // namespace
} // namespace zk
