#include "FakeFileSystem.h"
#include "FakeSettings.h"

#include "uninstallzk/Uninstaller.h"

#include <gtest/gtest.h>

#include <deque>

namespace zk {
namespace {

using TIcon = IUninstallUi::TIcon;

class TScriptedBoxes final : public IUninstallUi {
public:
    bool AskYesNo(TIcon icon, const std::string& text) override {
        Boxes.push_back({icon, text});
        const bool yes = Answers.front();
        Answers.pop_front();
        return yes;
    }
    void Show(TIcon icon, const std::string& text) override { Boxes.push_back({icon, text}); }

    std::deque<bool> Answers;
    std::vector<std::pair<TIcon, std::string>> Boxes;
};

class Uninstaller : public testing::Test {
protected:
    Uninstaller() {
        for (const char* folder : {"/opt", "/opt/zk", "/opt/zk/bin", "/opt/zk/share", "/opt/zk/share/zentrik",
                                   "/home", "/home/user", "/home/user/menu"})
            disk_.Folder(folder);
        disk_.File("/opt/zk/bin/zentrik");
        disk_.File("/opt/zk/share/zentrik/.zentrik-installation", "V40\n");
        disk_.File("/home/user/menu/.zentrik-installation", "V40\n");
        disk_.File("/home/user/menu/zentrik.desktop");
        settings_.Values = {{"General/Language", "E"},
                            {"Versions/Uninstall", "V40"},
                            {"Versions/V40/Destination folder", "/opt/zk"},
                            {"Versions/V40/Start menu folder", "/home/user/menu"}};
    }

    void Run(std::deque<bool> answers) {
        boxes_.Answers = std::move(answers);
        UninstallZKMain(boxes_, settings_, disk_, "/home/user");
    }

    test::TFakeFileSystem disk_;
    test::TFakeSettings settings_;
    TScriptedBoxes boxes_;
};

TEST_F(Uninstaller, EitherQuestionStopsIt) {
    for (const std::deque<bool>& answers : {std::deque<bool>{true}, std::deque<bool>{false, false}}) {
        const auto before = settings_.Values;
        Run(answers);
        EXPECT_EQ(settings_.Values, before);
        EXPECT_TRUE(disk_.Log.empty());
    }
    ASSERT_EQ(boxes_.Boxes.size(), 3u);
    EXPECT_EQ(boxes_.Boxes[0], std::make_pair(TIcon::Question, std::string("Cancel uninstalling?")));
    EXPECT_EQ(boxes_.Boxes[2], std::make_pair(TIcon::Warning, std::string("Now the Zentrik will be uninstalled!")));
}

TEST_F(Uninstaller, AnUnreadableHandOverIsAnErrorThatTouchesNothing) {
    for (const std::string& value : {std::string(), std::string(1025, 'V'), std::string("../General")}) {
        boxes_.Boxes.clear();
        if (value.empty())
            settings_.Values.erase("Versions/Uninstall");
        else
            settings_.Values["Versions/Uninstall"] = value;
        Run({false, true});
        EXPECT_EQ(boxes_.Boxes.back(), std::make_pair(TIcon::Error, std::string("Can not read uninstall folder")));
        EXPECT_TRUE(disk_.Log.empty());
        EXPECT_TRUE(settings_.Value("Versions/V40/Destination folder"));
    }
}

TEST_F(Uninstaller, RemovesBothFoldersThenEverySettingWhenNoVersionIsLeft) {
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back(), std::make_pair(TIcon::Information, std::string("Zentrik is uninstalled")));
    EXPECT_FALSE(disk_.Exists("/opt/zk"));
    EXPECT_FALSE(disk_.Exists("/home/user/menu"));
    EXPECT_TRUE(disk_.Exists("/opt"));
    EXPECT_TRUE(disk_.Exists("/home/user"));
    EXPECT_TRUE(settings_.Values.empty());
}

TEST_F(Uninstaller, AVersionWithOnlyItsStartMenuFolder) {
    settings_.Values.erase("Versions/V40/Destination folder");
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_TRUE(disk_.Exists("/opt/zk/bin/zentrik"));
    EXPECT_FALSE(disk_.Exists("/home/user/menu"));
}

TEST_F(Uninstaller, AnotherVersionKeepsTheProductSettings) {
    settings_.Values["Versions/V31/Destination folder"] = "/opt/old";
    Run({false, true});
    EXPECT_FALSE(settings_.HasGroup("Versions/V40"));
    EXPECT_TRUE(settings_.Value("Versions/V31/Destination folder"));
    EXPECT_TRUE(settings_.Value("General/Language"));
}

TEST_F(Uninstaller, WhatRemainsIsReportedAndKeepsTheVersionForARetry) {
    disk_.Stuck.insert("/opt/zk/bin/zentrik");
    settings_.Values["Versions/V40/Start menu folder"] = "/home/user";
    Run({false, true});
    const auto& [icon, text] = boxes_.Boxes.back();
    EXPECT_EQ(icon, TIcon::Warning);
    EXPECT_EQ(text, "Zentrik is not completely uninstalled: 2 items remain:\n/opt/zk/bin/zentrik\n"
                    "/home/user: a protected folder");
    EXPECT_TRUE(disk_.Exists("/home/user/menu/zentrik.desktop"));
    EXPECT_TRUE(settings_.Value("Versions/V40/Destination folder"));
    EXPECT_TRUE(disk_.Exists("/opt/zk/share/zentrik/.zentrik-installation"));

    // The retry finds the version and finishes once the file can go.
    disk_.Stuck.clear();
    settings_.Values["Versions/V40/Start menu folder"] = "/home/user/menu";
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_FALSE(disk_.Exists("/opt/zk"));
}

TEST_F(Uninstaller, AMissingVersionKeyIsPassedOverSilently) {
    settings_.Values = {{"Versions/Uninstall", "V40"}, {"Versions/V31/Destination folder", "/opt/old"}};
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.size(), 2u);
    EXPECT_TRUE(disk_.Log.empty());
}

} // namespace
} // namespace zk
