/*
 * Tests two steps that run before the uninstaller: handing over to it from the running program,
 * and registering an installation. TRecordingHost plays the program's host, answering the question
 * and the close request as scripted and recording what was asked and started. RunUninstaller
 * should ask once and try to close only after a yes. It should write the handed-over version and
 * start bin/uninstallzk only when both the yes and the close succeed. RegisterInstallation should
 * record the destination and start menu folders and copy the Zentrik entry into a menu folder,
 * along with a manifest holding the copy's digest.
 */
#include "FakeSettings.h"
#include "tests/support/TestFiles.h"

#include "uninstallzk/HandOver.h"
#include "uninstallzk/Sha256.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

// Host whose answers are set by Yes and Closed; it counts close attempts and keeps every question
// text and started path so the test can check the order of the steps.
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
    // Cases: a no means no close is tried; a yes with a failed close means one attempt and no
    // start; a yes with a successful close means a start.
    for (const TCase c : {TCase{false, true, 0, false}, TCase{true, false, 1, false}, TCase{true, true, 1, true}}) {
        test::TFakeSettings settings;
        TRecordingHost host;
        host.Yes = c.Yes;
        host.Closed = c.Closed;
        // The result is true exactly when the uninstaller was started, so it is compared with
        // c.Started.
        EXPECT_EQ(RunUninstaller(host, settings, "/opt/zk", "V40"), c.Started);
        EXPECT_EQ(host.Asked, std::vector<std::string>{"Do you want to uninstall Zentrik?"});
        EXPECT_EQ(host.Closes, c.Closes);
        if (c.Started) {
            // Only the handed-over version is written, and only on success; a refusal or failed
            // close leaves the settings empty.
            EXPECT_EQ(settings.Values, (std::map<std::string, std::string>{{"Versions/Uninstall", "V40"}}));
            EXPECT_EQ(host.Started, std::vector<fs::path>{"/opt/zk/bin/uninstallzk"});
        } else {
            EXPECT_TRUE(settings.Values.empty());
            EXPECT_TRUE(host.Started.empty());
        }
    }
}

TEST(HandOver, RegistersTheRunningInstallationWithAStartMenuFolderOfItsOwn) {
    const fs::path root = test::FreshTestFolder();
    // The Exec path is quoted because it holds a blank.
    const std::string entry = "[Desktop Entry]\nType=Application\nExec=\"/opt/x y/bin/zentrik\"\n";
    // Both installations hold the same entry with their own name appended, so the menu copy shows
    // which one was registered; each also has a Dokrano entry that must not be copied.
    for (const char* name : {"old", "new"}) {
        fs::create_directories(root / name / "share" / "applications");
        test::WriteFileBytes(root / name / "share" / "applications" / "zentrik.desktop", entry + name + '\n');
        test::WriteFileBytes(root / name / "share" / "applications" / "dokrano.desktop", "Exec=\"/opt/x y/dokrano\" %f\n");
    }
    test::TFakeSettings settings;
    // The menu folder lies under the data folder's applications folder, in a subfolder named
    // zentrik.
    const fs::path menu = root / "data" / "applications" / "zentrik";
    // The installation that runs last is the one registered, whatever was there.
    for (const char* name : {"old", "new"}) {
        // The second call, for "new", replaces what the first wrote: the destination setting and
        // the menu copy both follow the latest installation.
        RegisterInstallation(settings, root / name, root / "data", "V40");
        EXPECT_EQ(settings.Values, (std::map<std::string, std::string>{
                                       {"Versions/V40/Destination folder", (root / name).string()},
                                       {"Versions/V40/Start menu folder", menu.string()}}));
        EXPECT_EQ(test::ReadFileBytes(menu / "zentrik.desktop"), entry + name + '\n');
    }
    // Dokrano's entry is the one Dokrano registers for its user: no second copy in the menu.
    EXPECT_FALSE(fs::exists(menu / "dokrano.desktop"));
    // The copy's digest, so that the uninstaller keeps a copy the user edited.
    EXPECT_EQ(test::ReadFileBytes(menu / ".zentrik-installation"),
              "V40\nfile zentrik.desktop " + Sha256Hex(entry + "new\n") + "\n");
}

} // namespace
} // namespace zk
