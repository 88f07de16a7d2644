/*
 * Tests UninstallZKMain against a fake file system, fake settings, scripted message boxes and a
 * set of user places whose MIME refresh is recorded. The fixture builds one registered version,
 * V40: an installation under /opt/zk whose manifest lists its folders and files, one of them with
 * a SHA-256 digest, and a start menu folder with its own manifest. Run queues the answers to the
 * two questions before running. Tests check that every error or refusal leaves disk_.Log empty,
 * what is removed and what is named in the last box, and how a retry finishes. They also check how
 * Dokrano's file association in mimeapps.list is taken out, partly through WithoutDokranoDefault
 * directly.
 */
#include "FakeFileSystem.h"
#include "FakeSettings.h"

#include "uninstallzk/Sha256.h"
#include "uninstallzk/Uninstaller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

namespace zk {
namespace {

using TIcon = IUninstallUi::TIcon;
using namespace std::string_literals;

// Message boxes for the tests: each question takes the next queued answer, and every box, question
// or not, is recorded with its icon so a test can check the last one.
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
    // The fixture builds the disk, the settings and the user places anew for each test.
    Uninstaller() {
        for (const char* folder : {"/opt", "/opt/zk", "/opt/zk/bin", "/opt/zk/share", "/opt/zk/share/zentrik",
                                   "/opt/zk/share/applications", "/home", "/home/user", "/home/user/menu",
                                   "/home/user/data", "/home/user/data/applications", "/home/user/data/mime",
                                   "/home/user/data/mime/packages", "/home/user/config"})
            disk_.Folder(folder);
        disk_.File("/opt/zk/bin/zentrik");
        disk_.File("/opt/zk/bin/uninstallzk");
        disk_.File("/opt/zk/share/applications/dokrano.desktop", "Exec=/opt/zk/bin/dokrano %f\n");
        disk_.File("/opt/zk/share/zentrik/blink.alp", "example");
        // The manifest starts with the version and names entries relative to /opt/zk. It lists
        // share/mime/packages/x-dokrano.xml, which the fixture does not create, yet a plain run
        // still ends with "Zentrik is uninstalled". The blink.alp line carries the digest of
        // "example", its content here, so a changed file can be told from an untouched one.
        disk_.File("/opt/zk/share/zentrik/.zentrik-installation",
                   "V40\nfolder bin\nfile bin/zentrik\nfile bin/uninstallzk\nfolder share\nfolder share/zentrik\n"
                   "folder share/applications\nfile share/applications/dokrano.desktop\n"
                   "folder share/mime\nfolder share/mime/packages\nfile share/mime/packages/x-dokrano.xml\n"
                   "file share/zentrik/blink.alp " + Sha256Hex("example") + "\n");
        // The start menu folder's manifest lists its entry without a digest.
        disk_.File("/home/user/menu/.zentrik-installation", "V40\nfile zentrik.desktop\n");
        disk_.File("/home/user/menu/zentrik.desktop");
        // General/Language stands for a product setting that is cleared only when no version is
        // left; Versions/Uninstall names the version handed over.
        settings_.Values = {{"General/Language", "E"},
                            {"Versions/Uninstall", "V40"},
                            {"Versions/V40/Destination folder", "/opt/zk"},
                            {"Versions/V40/Start menu folder", "/home/user/menu"}};
        // Home, data and config folders, then a callback that records each folder whose MIME
        // database is asked to refresh.
        places_ = {"/home/user", "/home/user/data", "/home/user/config",
                   [this](const std::string& folder) { refreshed_.push_back(folder); }};
    }

    // The answers are consumed in order: the first answers "Cancel uninstalling?", the second
    // answers the warning that follows.
    void Run(std::deque<bool> answers) {
        boxes_.Answers = std::move(answers);
        UninstallZKMain(boxes_, settings_, disk_, places_);
    }

    test::TFakeFileSystem disk_;
    test::TFakeSettings settings_;
    TScriptedBoxes boxes_;
    TUserPlaces places_;
    std::vector<std::string> refreshed_;
};

// {true} cancels at the first question; {false, false} declines the second. That makes 1 + 2 = 3
// boxes in all, and Boxes[2] is the second run's warning.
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
    // Three unreadable hand-overs: a missing key, a 1025-character value, and a value that climbs
    // out with "../".
    for (const std::string& value : {std::string(), std::string(1025, 'V'), std::string("../General")}) {
        boxes_.Boxes.clear();
        if (value.empty())
            settings_.Values.erase("Versions/Uninstall");
        else
            settings_.Values["Versions/Uninstall"] = value;
        // {false, true} gets past both questions, so any stop comes from reading the hand-over.
        Run({false, true});
        EXPECT_EQ(boxes_.Boxes.back(), std::make_pair(TIcon::Error, std::string("Can not read uninstall folder")));
        EXPECT_TRUE(disk_.Log.empty());
        EXPECT_TRUE(settings_.Value("Versions/V40/Destination folder"));
    }
}

// Both registered folders go but their parents stay; with no version left, every setting goes,
// General/Language included.
TEST_F(Uninstaller, RemovesBothFoldersThenEverySettingWhenNoVersionIsLeft) {
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back(), std::make_pair(TIcon::Information, std::string("Zentrik is uninstalled")));
    EXPECT_FALSE(disk_.Exists("/opt/zk"));
    EXPECT_FALSE(disk_.Exists("/home/user/menu"));
    EXPECT_TRUE(disk_.Exists("/opt"));
    EXPECT_TRUE(disk_.Exists("/home/user"));
    EXPECT_TRUE(settings_.Values.empty());
}

// Without a destination setting, the installation's files are not touched; only the start menu
// folder goes.
TEST_F(Uninstaller, AVersionWithOnlyItsStartMenuFolder) {
    settings_.Values.erase("Versions/V40/Destination folder");
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_TRUE(disk_.Exists("/opt/zk/bin/zentrik"));
    EXPECT_FALSE(disk_.Exists("/home/user/menu"));
}

// Another version's key keeps the product settings; only the V40 group is removed.
TEST_F(Uninstaller, AnotherVersionKeepsTheProductSettings) {
    settings_.Values["Versions/V31/Destination folder"] = "/opt/old";
    Run({false, true});
    EXPECT_FALSE(settings_.HasGroup("Versions/V40"));
    EXPECT_TRUE(settings_.Value("Versions/V31/Destination folder"));
    EXPECT_TRUE(settings_.Value("General/Language"));
}

// A stuck file is reported as a Warning with its path, and the destination key stays. The manifest
// and the uninstaller stay too, so the uninstaller can run again.
TEST_F(Uninstaller, WhatRemainsIsReportedAndKeepsTheVersionForARetry) {
    disk_.Stuck.insert("/opt/zk/bin/zentrik");
    Run({false, true});
    const auto& [icon, text] = boxes_.Boxes.back();
    EXPECT_EQ(icon, TIcon::Warning);
    EXPECT_EQ(text, "Zentrik is not completely uninstalled: 1 item remains:\n/opt/zk/bin/zentrik");
    EXPECT_TRUE(settings_.Value("Versions/V40/Destination folder"));
    for (const char* kept : {"/opt/zk/share/zentrik/.zentrik-installation", "/opt/zk/bin/uninstallzk"})
        EXPECT_TRUE(disk_.Exists(kept)) << kept;
    EXPECT_FALSE(disk_.Exists("/home/user/menu"));

    // The retry finds the version and finishes once the file can go.
    disk_.Stuck.clear();
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_FALSE(disk_.Exists("/opt/zk"));
    EXPECT_TRUE(settings_.Values.empty());
}

// A file whose digest no longer matches is a changed installation file: it gives a Warning and
// keeps the version, the uninstaller and V40. A file missing from the manifest is the user's own:
// it is kept and named, but the result stays Information. With two items the wording turns to "2
// items remain".
TEST_F(Uninstaller, WhatTheUserChangedOrAddedIsKeptAndNamedInTheLastBox) {
    struct TCase {
        bool Edit, Add;
        TIcon Icon;
        std::string Text;
    };
    const std::string edited = "/opt/zk/share/zentrik/blink.alp: changed since installation, kept";
    const std::string added = "/opt/zk/share/zentrik/blink.hex: not made by the installation, kept";
    const TCase cases[] = {
        {true, false, TIcon::Warning, "Zentrik is not completely uninstalled: 1 item remains:\n" + edited},
        {false, true, TIcon::Information, "Zentrik is uninstalled: 1 item remains:\n" + added},
        {true, true, TIcon::Warning, "Zentrik is not completely uninstalled: 2 items remain:\n" + edited + "\n" + added},
    };
    for (const TCase& c : cases) {
        // Copies of the fixture's fakes give each case a fresh disk and settings.
        test::TFakeFileSystem disk = disk_;
        test::TFakeSettings settings = settings_;
        TScriptedBoxes boxes;
        boxes.Answers = {false, true};
        // New content for blink.alp, so it no longer matches the digest in the manifest.
        if (c.Edit) disk.File("/opt/zk/share/zentrik/blink.alp", "example, compiled in place");
        if (c.Add) disk.File("/opt/zk/share/zentrik/blink.hex", ":00000001FF\n");
        UninstallZKMain(boxes, settings, disk, places_);
        EXPECT_EQ(boxes.Boxes.back(), std::make_pair(c.Icon, c.Text));
        EXPECT_EQ(disk.Exists("/opt/zk/share/zentrik/blink.alp"), c.Edit);
        EXPECT_EQ(disk.Exists("/opt/zk/share/zentrik/blink.hex"), c.Add);
        EXPECT_FALSE(disk.Exists("/opt/zk/bin/zentrik"));
        // A changed file of the installation keeps it registered for a retry; the user's own file does not.
        EXPECT_EQ(disk.Exists("/opt/zk/bin/uninstallzk"), c.Edit);
        EXPECT_EQ(settings.HasGroup("Versions/V40"), c.Edit);
    }
}

// The start menu folder lies inside the destination. The destination's manifest does not list that
// zentrik subfolder, so the whole tree can only go when the menu folder is taken out first.
TEST_F(Uninstaller, AStartMenuFolderInsideTheInstallationGoesFirst) {
    // Installed into the user's data prefix, whose applications folder the install made.
    for (const char* folder : {"/home/user/local", "/home/user/local/share", "/home/user/local/share/applications",
                               "/home/user/local/share/applications/zentrik"})
        disk_.Folder(folder);
    disk_.File("/home/user/local/.zentrik-installation",
               "V40\nfolder share\nfolder share/applications\nfile share/applications/zentrik.desktop\n");
    disk_.File("/home/user/local/share/applications/zentrik.desktop");
    disk_.File("/home/user/local/share/applications/zentrik/.zentrik-installation", "V40\nfile zentrik.desktop\n");
    disk_.File("/home/user/local/share/applications/zentrik/zentrik.desktop");
    settings_.Values["Versions/V40/Destination folder"] = "/home/user/local";
    settings_.Values["Versions/V40/Start menu folder"] = "/home/user/local/share/applications/zentrik";
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_FALSE(disk_.Exists("/home/user/local"));
}

TEST_F(Uninstaller, ARefusedFolderStopsItBeforeAnythingIsDeleted) {
    disk_.Folder("/data");
    disk_.Folder("/data/me");
    disk_.File("/data/me/.zentrik-installation", "V40\nfile zentrik.desktop\n");
    disk_.Folder("/opt/nul");
    disk_.Folder("/opt/nul/bin");
    disk_.File("/opt/nul/bin/othertool");
    // The s suffix keeps the embedded NUL in the manifest, which must then be refused as
    // unreadable.
    disk_.File("/opt/nul/.zentrik-installation", "V40\nfile bin/othertool\0.zentrik-only\n"s);
    // Home is set to /home/me, a link to /data/me, so the first case names the home folder by its
    // resolved path.
    disk_.Link("/home/me", "/data/me");
    struct TCase {
        const char* Value;
        const char* Folder;
        std::string Refusal;
    };
    // Each case points one setting at a folder that must be refused before any deletion: the home
    // folder, a folder with no marker for V40, and a folder whose manifest cannot be read.
    const TCase cases[] = {
        {"Versions/V40/Start menu folder", "/data/me", "/data/me: a protected folder"},
        {"Versions/V40/Start menu folder", "/opt/zk/bin", "/opt/zk/bin: no installation marker of V40"},
        {"Versions/V40/Destination folder", "/opt/nul", "/opt/nul: its installation manifest cannot be read"},
    };
    const auto registered = settings_.Values;
    for (const TCase& c : cases) {
        // The settings are reset each time, so only one value is off per case.
        settings_.Values = registered;
        settings_.Values[c.Value] = c.Folder;
        places_.Home = "/home/me";
        Run({false, true});
        // A refusal is an Error box, nothing is logged on the disk, and the bad setting is kept as
        // it was.
        EXPECT_EQ(boxes_.Boxes.back(), std::make_pair(TIcon::Error, "Zentrik is not uninstalled, nothing was deleted:\n" + c.Refusal)) << c.Folder;
        EXPECT_TRUE(disk_.Log.empty()) << c.Folder;
        EXPECT_EQ(settings_.Values[c.Value], c.Folder);
    }
}

// The user's Dokrano entry runs /opt/zk/bin/dokrano, so the association belongs to this
// installation. The user's entry and MIME package go, the data MIME folder is refreshed once, and
// mimeapps.list loses only Dokrano: its default line, and dokrano.desktop from the added list.
TEST_F(Uninstaller, DokranosAssociationGoesWithTheInstallationItPointsAt) {
    const std::string entry = "Exec=/opt/zk/bin/dokrano %f\n", package = "<mime-info/>\n";
    disk_.Folder("/opt/zk/share/mime");
    disk_.Folder("/opt/zk/share/mime/packages");
    disk_.File("/opt/zk/share/mime/packages/x-dokrano.xml", package);
    disk_.File("/home/user/data/applications/dokrano.desktop", entry);
    disk_.File("/home/user/data/mime/packages/x-dokrano.xml", package);
    disk_.File("/home/user/config/mimeapps.list",
               "[Default Applications]\ntext/plain=gedit.desktop\napplication/x-dokrano=dokrano.desktop\n"
               "[Added Associations]\napplication/x-dokrano=other.desktop;dokrano.desktop;\n");
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_FALSE(disk_.Exists("/home/user/data/applications/dokrano.desktop"));
    EXPECT_FALSE(disk_.Exists("/home/user/data/mime/packages/x-dokrano.xml"));
    EXPECT_EQ(refreshed_, std::vector<std::string>{"/home/user/data/mime"});
    EXPECT_EQ(*disk_.OpenFolder("/home/user/config")->Read("mimeapps.list", 1000),
              "[Default Applications]\ntext/plain=gedit.desktop\n[Added Associations]\napplication/x-dokrano=other.desktop;\n");

}

// WithoutDokranoDefault returns the text to write back, or nullopt when the file is to be deleted
// because nothing but section headers and Dokrano's entries would be left.
TEST(UserRegistration, MimeAppsListLosesDokranoAndGoesWhenOnlyTheRegistrationsHeaderIsLeft) {
    struct TCase {
        std::string Text;
        std::optional<std::string> Without;  // nothing: the file goes
    };
    const std::string entry = "application/x-dokrano=dokrano.desktop\n";
    // Each case pairs the input text with the expected result.
    const TCase cases[] = {
        // As making Dokrano the default writes a new file, and with nothing but its entry.
        {"\n[Default Applications]\n" + entry, std::nullopt},
        {entry, std::nullopt},
        {"[Default Applications]\n" + entry + "\n[Default Applications]\n", std::nullopt},
        // What others wrote stays, an empty section or a comment too.
        {"[Default Applications]\n" + entry + "text/plain=gedit.desktop\n", "[Default Applications]\ntext/plain=gedit.desktop\n"},
        {"[Default Applications]\n" + entry + "[Added Associations]\n", "[Default Applications]\n[Added Associations]\n"},
        {"# mine\n[Default Applications]\n" + entry, "# mine\n[Default Applications]\n"},
        // Without Dokrano's entry the file is not the registration's to remove.
        {"[Default Applications]\n", "[Default Applications]\n"},
        {"", ""},
        // A CR before a line's end is no part of the line, and each line keeps its end.
        {"[Default Applications]\r\napplication/x-dokrano=dokrano.desktop\r\n", std::nullopt},
        {"[Default Applications]\r\ntext/plain=gedit.desktop\r\napplication/x-dokrano=other.desktop;dokrano.desktop;\r\n"
         "[Added Associations]\napplication/x-dokrano=dokrano.desktop\r",
         "[Default Applications]\r\ntext/plain=gedit.desktop\r\napplication/x-dokrano=other.desktop;\r\n"
         "[Added Associations]\n"},
        // Another application's line is written back as it was; blanks around '=' name the same key.
        {"[Default Applications]\napplication/x-dokrano=other.desktop\n", "[Default Applications]\napplication/x-dokrano=other.desktop\n"},
        {"[Default Applications]\napplication/x-dokrano = dokrano.desktop\n", std::nullopt},
        {"[Default Applications]\ntext/plain=gedit.desktop\napplication/x-dokrano = other.desktop;dokrano.desktop\n",
         "[Default Applications]\ntext/plain=gedit.desktop\napplication/x-dokrano = other.desktop\n"},
    };
    // The input text is streamed on failure, to show which case broke.
    for (const TCase& c : cases) EXPECT_EQ(WithoutDokranoDefault(c.Text), c.Without) << c.Text;
}

// A mimeapps.list that is a link is not rewritten; while the file it leads to names Dokrano,
// the last box says so.
TEST_F(Uninstaller, ALinkedMimeAppsListIsLeftAndNamedWhileItNamesDokrano) {
    // A linked mimeapps.list is never rewritten and stays a link. It is named in the last box only
    // while its target still names Dokrano; the version is removed either way.
    const std::string dokrano = "[Default Applications]\napplication/x-dokrano=dokrano.desktop\n";
    const std::string other = "[Default Applications]\ntext/plain=gedit.desktop\n";
    struct TCase {
        std::string Target;
        std::string Last;
    };
    const TCase cases[] = {
        {dokrano, "Zentrik is uninstalled: 1 item remains:\n"
                  "/home/user/config/mimeapps.list: a link, left as it is; it still names Dokrano"},
        {other, "Zentrik is uninstalled"},
    };
    for (const TCase& c : cases) {
        test::TFakeFileSystem disk = disk_;
        test::TFakeSettings settings = settings_;
        TScriptedBoxes boxes;
        boxes.Answers = {false, true};
        disk.File("/home/user/data/applications/dokrano.desktop", "Exec=/opt/zk/bin/dokrano %f\n");
        disk.Folder("/home/user/dotfiles");
        disk.File("/home/user/dotfiles/mimeapps.list", c.Target);
        disk.Link("/home/user/config/mimeapps.list", "/home/user/dotfiles/mimeapps.list");
        UninstallZKMain(boxes, settings, disk, places_);
        EXPECT_EQ(boxes.Boxes.back(), std::make_pair(TIcon::Information, c.Last));
        EXPECT_EQ(*disk.OpenFolder("/home/user/dotfiles")->Read("mimeapps.list", 1000), c.Target);
        EXPECT_EQ(disk.OpenFolder("/home/user/config")->Info("mimeapps.list").Kind, TEntryKind::Link);
        EXPECT_FALSE(settings.HasGroup("Versions/V40"));
    }
}

// A mimeapps.list of any size Dokrano reads loses its default; one that cannot be read (no
// regular file, or not readable) is left as it is and named, since it may still name Dokrano.
TEST_F(Uninstaller, AMimeAppsListOfAnySizeLosesDokranoAndOneThatCannotBeReadIsNamed) {
    // The other associations grow to at least 1 << 17 = 131072 bytes, far past the 1000-byte reads
    // of other tests; the result is read back with a 1 << 20 limit.
    std::string others = "[Added Associations]\n";
    while (others.size() < (1u << 17)) others += "text/x-" + std::to_string(others.size()) + "=other.desktop;\n";
    // Both failure cases expect this Information text naming the file left as it is.
    const std::string unread = "Zentrik is uninstalled: 1 item remains:\n"
                               "/home/user/config/mimeapps.list: cannot be read, left as it is";
    struct TCase {
        const char* Name;
        std::function<void(test::TFakeFileSystem&)> Make;
        std::string Last;
        std::optional<std::string> Left;  // the file's content after the uninstall, when one is read
    };
    const TCase cases[] = {
        {"large",
         [&](test::TFakeFileSystem& disk) {
             disk.File("/home/user/config/mimeapps.list", "[Default Applications]\napplication/x-dokrano=dokrano.desktop\n" + others);
         },
         "Zentrik is uninstalled", "[Default Applications]\n" + others},
        {"unreadable",
         [](test::TFakeFileSystem& disk) {
             disk.File("/home/user/config/mimeapps.list", "[Default Applications]\napplication/x-dokrano=dokrano.desktop\n");
             // The file exists and names Dokrano, but the fake refuses to read it.
             disk.Unreadable.insert("/home/user/config/mimeapps.list");
         },
         unread, {}},
        {"folder", [](test::TFakeFileSystem& disk) { disk.Folder("/home/user/config/mimeapps.list"); }, unread, {}},
    };
    for (const TCase& c : cases) {
        test::TFakeFileSystem disk = disk_;
        test::TFakeSettings settings = settings_;
        TScriptedBoxes boxes;
        boxes.Answers = {false, true};
        disk.File("/home/user/data/applications/dokrano.desktop", "Exec=/opt/zk/bin/dokrano %f\n");
        c.Make(disk);
        UninstallZKMain(boxes, settings, disk, places_);
        EXPECT_EQ(boxes.Boxes.back(), std::make_pair(TIcon::Information, c.Last)) << c.Name;
        EXPECT_TRUE(disk.Exists("/home/user/config/mimeapps.list")) << c.Name;
        // Content is compared only where a file could be read; in the other cases Left is empty.
        if (c.Left) {
            EXPECT_EQ(disk.OpenFolder("/home/user/config")->Read("mimeapps.list", 1 << 20), c.Left) << c.Name;
        }
        // A mimeapps.list that cannot be read does not keep the version.
        EXPECT_FALSE(settings.HasGroup("Versions/V40")) << c.Name;
    }
}

// A mimeapps.list that could not be rewritten keeps Dokrano's desktop entry too, so that the
// retry finds the association as the installation's and takes Dokrano out.
TEST_F(Uninstaller, AMimeAppsListThatCouldNotBeRewrittenIsDoneByTheRetry) {
    disk_.File("/home/user/data/applications/dokrano.desktop", "Exec=/opt/zk/bin/dokrano %f\n");
    disk_.File("/home/user/config/mimeapps.list", "[Default Applications]\ntext/plain=gedit.desktop\n"
                                                  "application/x-dokrano=dokrano.desktop\n");
    disk_.Stuck.insert("/home/user/config/mimeapps.list");
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back(), std::make_pair(TIcon::Warning, std::string("Zentrik is not completely uninstalled: "
                                                                              "1 item remains:\n/home/user/config/mimeapps.list")));
    for (const char* kept : {"/home/user/data/applications/dokrano.desktop", "/opt/zk/share/applications/dokrano.desktop",
                             "/opt/zk/bin/uninstallzk", "/opt/zk/share/zentrik/.zentrik-installation"})
        EXPECT_TRUE(disk_.Exists(kept)) << kept;
    EXPECT_FALSE(disk_.Exists("/opt/zk/bin/zentrik"));
    EXPECT_TRUE(settings_.HasGroup("Versions/V40"));

    // With the file free again, the retry removes Dokrano's line and the user's entry and clears
    // the settings.
    disk_.Stuck.clear();
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_EQ(*disk_.OpenFolder("/home/user/config")->Read("mimeapps.list", 1000),
              "[Default Applications]\ntext/plain=gedit.desktop\n");
    EXPECT_FALSE(disk_.Exists("/home/user/data/applications/dokrano.desktop"));
    EXPECT_TRUE(settings_.Values.empty());
}

// The MIME package is the same for every installation: it stays with the other's desktop entry.
TEST_F(Uninstaller, AnotherInstallationsDokranoKeepsItsAssociation) {
    disk_.File("/home/user/data/applications/dokrano.desktop", "Exec=/usr/bin/dokrano %f\n");
    disk_.File("/home/user/config/mimeapps.list", "[Default Applications]\napplication/x-dokrano=dokrano.desktop\n");
    disk_.Folder("/opt/zk/share/mime");
    disk_.Folder("/opt/zk/share/mime/packages");
    disk_.File("/opt/zk/share/mime/packages/x-dokrano.xml", "<mime-info/>\n");
    disk_.File("/home/user/data/mime/packages/x-dokrano.xml", "<mime-info/>\n");
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is uninstalled");
    EXPECT_TRUE(disk_.Exists("/home/user/data/applications/dokrano.desktop"));
    EXPECT_TRUE(disk_.Exists("/home/user/data/mime/packages/x-dokrano.xml"));
    EXPECT_TRUE(refreshed_.empty());
    // The fake logs each rewrite as "replace <path>"; no such line may name mimeapps.list.
    EXPECT_TRUE(std::find(disk_.Log.begin(), disk_.Log.end(), "replace /home/user/config/mimeapps.list") == disk_.Log.end());
}

// A folder that is not found gives a Warning naming it; the destination is still removed and its
// key dropped.
TEST_F(Uninstaller, AFolderNotFoundIsNamedAndKeepsTheVersion) {
    // A value the settings read as a list comes back joined, and need not name a folder.
    settings_.Values["Versions/V40/Start menu folder"] = "/home/user/my, menu";
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.back().second, "Zentrik is not completely uninstalled: 1 item remains:\n"
                                          "/home/user/my, menu: not found");
    EXPECT_FALSE(disk_.Exists("/opt/zk"));
    // The folder that was removed is forgotten; the one not found stays for the user to see.
    EXPECT_FALSE(settings_.Value("Versions/V40/Destination folder"));
    EXPECT_TRUE(settings_.Value("Versions/V40/Start menu folder"));
}

// With no keys for the handed-over version, only the two questions appear, with no last box and
// nothing on disk.
TEST_F(Uninstaller, AMissingVersionKeyIsPassedOverSilently) {
    settings_.Values = {{"Versions/Uninstall", "V40"}, {"Versions/V31/Destination folder", "/opt/old"}};
    Run({false, true});
    EXPECT_EQ(boxes_.Boxes.size(), 2u);
    EXPECT_TRUE(disk_.Log.empty());
}

} // namespace
} // namespace zk
