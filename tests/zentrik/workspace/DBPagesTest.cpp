#include "FakePageTabs.h"
#include "PageFixtures.h"
#include "ScriptedUi.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/DBPages.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/Obj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::TScriptedUi;
using TTexts = std::vector<std::string>;

using test::TFakeTabs;

class TFakeWindow final : public ICaption, public IPageOwner {
public:
    std::string ProgramTitle() const override { return "Zentrik for AVR"; }
    void SetCaption(const std::string& text) override { Caption = text; }
    void LoadDesktop() override { ++Desktops; }
    void ClearChip() override { ++ChipsCleared; }
    void PageOpened() override { ++Opened; }
    void AllPagesClosed() override {}

    std::string Caption;
    int Desktops = 0, ChipsCleared = 0, Opened = 0;
};

class PageTabs : public testing::Test {
protected:
    PageTabs() : scope_(context_) {}

    std::string Write(const std::string& name, const test::Bytes& records = test::SampleRecords(), uint32_t format = 4) {
        const std::string path = (folder_ / name).string();
        test::WriteFile(path, test::PageFile(format, test::SampleBlock(), records));
        return path;
    }
    std::string CurrentName() const { return fs::path(db_.CurrentPage()->FileName).filename().string(); }
    void SelectTab(int tab) {
        tabs_.Select(tab);
        db_.SelectPageByTab(tab);
    }

    TMessageContext context_;
    TMessageScope scope_;
    fs::path folder_ = test::FreshTestFolder();
    TDB db_;
    TScriptedUi ui_;
    TFakeTabs tabs_;
    TFakeWindow window_;
    TDBPages pages_{db_, ui_, tabs_, window_, window_};
};

TEST_F(PageTabs, OpeningNamesTheTabAndTheFirstPageNamesTheWindow) {
    db_.CompiledFor = 1;
    const std::string first = Write("main.alp");
    EXPECT_TRUE(pages_.OpenPage(first));
    EXPECT_EQ(window_.Caption, "Zentrik for AVR - " + first);
    EXPECT_EQ(db_.CompiledFor, 0);
    db_.CompiledFor = 1;
    EXPECT_FALSE(pages_.OpenPage(Write("second.alg")));
    EXPECT_EQ(db_.CompiledFor, 1);
    EXPECT_EQ(window_.Caption, "Zentrik for AVR - " + first);
    EXPECT_EQ(tabs_.Texts, (TTexts{"main", "second"}));
    EXPECT_EQ(tabs_.SelectedTab, 1);
    EXPECT_EQ(CurrentName(), "second.alg");
    EXPECT_EQ(window_.Opened, 2);
}

TEST_F(PageTabs, LoadingAProjectReadsItsDesktopThroughTheOwner) {
    TRFile files(db_, ui_, pages_);
    files.LoadProject(Write("main.alp"));
    EXPECT_EQ(window_.Desktops, 1);
    EXPECT_THROW(files.LoadProject((folder_ / "none.alg").string()), std::exception);
    EXPECT_EQ(window_.ChipsCleared, 0) << "the project stays open with its chip";
}

TEST_F(PageTabs, ClosingTheMiddleTabThenTheLast) {
    for (const char* name : {"a.alp", "b.alg", "c.alg"}) pages_.OpenPage(Write(name));
    SelectTab(1);
    EXPECT_TRUE(pages_.ClosePage());
    EXPECT_EQ(tabs_.Texts, (TTexts{"a", "c"}));
    EXPECT_EQ(tabs_.SelectedTab, 1);
    EXPECT_EQ(CurrentName(), "c.alg");
    EXPECT_EQ(db_.CurrentPage()->TabIndex, 1);

    EXPECT_TRUE(pages_.ClosePage());
    EXPECT_EQ(tabs_.Texts, TTexts{"a"});
    EXPECT_EQ(tabs_.SelectedTab, 0);
    EXPECT_EQ(CurrentName(), "a.alp");
    EXPECT_TRUE(ui_.Questions.empty());
}

TEST_F(PageTabs, CancelledSaveQuestionKeepsThePage) {
    pages_.OpenPage(Write("a.alp"));
    db_.SetChanged(true);
    ui_.Answer = IUi::TAnswer::Cancel;
    EXPECT_FALSE(pages_.ClosePage());
    EXPECT_EQ(ui_.Questions.size(), 1u);
    EXPECT_EQ(tabs_.Count(), 1);
    EXPECT_EQ(db_.PageCount(), 1);
}

TEST_F(PageTabs, FailedOpenLeavesNoTabAsksNothingAndKeepsTheFile) {
    pages_.OpenPage(Write("a.alp"));
    // An upgrade that changes the half-loaded page and then fails: asking to save it would
    // offer to write it over the file that failed to open.
    const std::string old = Write("old.alg", test::SampleRecords(), 3);
    const std::string bytes = test::ReadFileBytes(old);
    db_.ObjectHook = [&](TEObj&) {
        db_.SetChanged(true);
        throw std::runtime_error("upgrade failed");
    };
    ui_.Answer = IUi::TAnswer::Ok;
    EXPECT_THROW(pages_.OpenPage(old), std::runtime_error);
    EXPECT_TRUE(ui_.Questions.empty());
    EXPECT_EQ(test::ReadFileBytes(old), bytes);
    EXPECT_EQ(tabs_.Texts, TTexts{"a"});
    EXPECT_EQ(tabs_.SelectedTab, 0);
    EXPECT_EQ(db_.PageCount(), 1);
    EXPECT_EQ(CurrentName(), "a.alp");
    EXPECT_EQ(window_.Opened, 1);

    test::Bytes damaged = test::SampleRecords();
    damaged[1] = 0xFF;
    db_.ObjectHook = nullptr;
    EXPECT_ANY_THROW(pages_.OpenPage(Write("damaged.alg", damaged)));
    EXPECT_EQ(tabs_.Texts, TTexts{"a"});
    EXPECT_EQ(db_.PageCount(), 1);
}

TEST_F(PageTabs, FailedFirstPageLeavesNothingOpen) {
    EXPECT_ANY_THROW(pages_.OpenPage((folder_ / "none.alp").string()));
    EXPECT_EQ(tabs_.Count(), 0);
    EXPECT_EQ(tabs_.SelectedTab, -1);
    EXPECT_EQ(db_.PageCount(), 0);
    EXPECT_EQ(db_.CurrentPage(), nullptr);
    EXPECT_EQ(window_.Caption, "");
}

TEST_F(PageTabs, WithAnIncludedPageOpenCloseClosesTheSelectedTabsPage) {
    pages_.OpenPage(Write("main.alp"));
    pages_.OpenPage(Write("second.alg"));
    db_.OpenPage(Write("include.alg"));  // as the compiler opens an include: no tab
    db_.SetChanged(true);
    ASSERT_EQ(db_.PageCount(), 3);
    ASSERT_EQ(tabs_.SelectedTab, 1);
    EXPECT_TRUE(pages_.ClosePage());
    EXPECT_TRUE(ui_.Questions.empty()) << "the closing page has no changes";
    ASSERT_EQ(db_.PageCount(), 2);
    EXPECT_EQ(fs::path(db_.PageFileName(0)).filename(), "main.alp");
    EXPECT_EQ(fs::path(db_.PageFileName(1)).filename(), "include.alg");
    EXPECT_TRUE(db_.Page(1)->Changed);
    EXPECT_EQ(tabs_.Texts, TTexts{"main"});
    EXPECT_EQ(CurrentName(), "main.alp");
}

TEST_F(PageTabs, SelectingAPageWithoutATabGivesItOne) {
    pages_.OpenPage(Write("main.alp"));
    TPg& include = db_.OpenPage(Write("include.alg"));
    SelectTab(0);
    pages_.SelectPage(include);
    EXPECT_EQ(tabs_.Texts, (TTexts{"main", "include"}));
    EXPECT_EQ(include.TabIndex, 1);
    EXPECT_EQ(tabs_.SelectedTab, 1);
    EXPECT_EQ(db_.CurrentPage(), &include);
    pages_.SelectPage(*db_.Page(0));
    EXPECT_EQ(tabs_.SelectedTab, 0);
    EXPECT_EQ(tabs_.Count(), 2);
}

// One file on two tabs: a save from either would overwrite the other's edits.
TEST_F(PageTabs, OpeningAnOpenPageSelectsItsTabHoweverItsNameIsSpelt) {
    const std::string main = Write("main.alp");
    const std::string second = Write("second.alg");
    pages_.OpenPage(main);
    pages_.OpenPage(second);
    TPg& include = db_.OpenPage(Write("include.alg"));  // as the compiler opens it: no tab
    fs::create_directory(folder_ / "sub");
    fs::create_directory_symlink(folder_, folder_ / "linked");
    fs::create_symlink(second, folder_ / "alias.alg");
    db_.SetChanged(true);
    const TPg* edited = db_.CurrentPage();
    const struct {
        std::string Name;
        int Tab;
    } cases[] = {
        {main, 0},
        {fs::relative(main, fs::current_path()).string(), 0},
        {(folder_ / "sub" / ".." / "main.alp").string(), 0},
        {(folder_ / "linked" / "main.alp").string(), 0},
        {(folder_ / "alias.alg").string(), 1},
        {(folder_ / "." / "include.alg").string(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(pages_.OpenPage(c.Name));
        EXPECT_EQ(tabs_.SelectedTab, c.Tab);
        EXPECT_EQ(db_.CurrentPage()->TabIndex, c.Tab);
        EXPECT_EQ(db_.PageCount(), 3);
    }
    EXPECT_EQ(tabs_.Texts, (TTexts{"main", "second", "include"}));
    EXPECT_EQ(db_.CurrentPage(), &include);
    EXPECT_TRUE(edited->Changed) << "the edited page is the one kept";
    // The project's desktop is not read over the open project again.
    TRFile files(db_, ui_, pages_);
    EXPECT_TRUE(files.LoadProject(main));
    EXPECT_EQ(tabs_.SelectedTab, 0);
    EXPECT_EQ(window_.Desktops, 0);
}

// A page is not opened from a file the project writes itself, nor from one whose backup
// would be written over an open page: the next load or exit would write over its edits.
TEST_F(PageTabs, APageIsNotOpenedOverAFileTheProjectWritesItself) {
    const std::string main = Write("main.alp");
    pages_.OpenPage(main);
    const std::string desktop = Write("main.ini");  // a page in every byte, which the exit writes over
    const std::string backup = Write("other.al~");
    ASSERT_TRUE(fs::exists(folder_ / "main.al~"));
    pages_.OpenPage(backup);
    const std::string other = Write("other.alg");
    fs::create_directory_symlink(folder_, folder_ / "linked");
    const struct {
        std::string Name;
        std::string Reason;
    } cases[] = {
        {(folder_ / "main.al~").string(), "It is the desktop file of the project or the backup of an open page."},
        {(folder_ / "linked" / "main.ini").string(), "It is the desktop file of the project or the backup of an open page."},
        {other, "Its backup would replace the file of an open page."},
    };
    std::map<std::string, std::string> kept;
    for (const char* name : {"main.al~", "main.ini", "other.al~"}) kept[name] = test::ReadFileBytes(folder_ / name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            pages_.OpenPage(c.Name);
            ADD_FAILURE() << "opened";
        } catch (const EMessage& error) {
            EXPECT_EQ(error.what(), c.Reason);
        }
        EXPECT_EQ(db_.PageCount(), 2);
        EXPECT_EQ(tabs_.Texts, (TTexts{"main", "other"}));
        for (const auto& [file, bytes] : kept) EXPECT_EQ(test::ReadFileBytes(folder_ / file), bytes) << file;
    }
}

// A page from another folder is kept in the desktop file by its path and gets its backup
// written beside it: only a file named as a page is opened from there, as the next start
// opens no other. In the project's folder any name is a page, as stored projects have them.
TEST_F(PageTabs, APageFromAnotherFolderIsNamedAsAPage) {
    fs::create_directories(folder_ / "proj");
    fs::create_directories(folder_ / "other");
    fs::create_directory_symlink(folder_ / "proj", folder_ / "linked");
    const auto write = [this](const std::string& name) {
        test::WriteFile((folder_ / name).string(), test::PageFile(4, test::SampleBlock(), {}));
        return (folder_ / name).string();
    };
    EXPECT_TRUE(pages_.OpenPage(write("proj/main.ALP")));
    for (const std::string& name : {write("proj/notes.txt"), write("other/x.ALG"), write("other/y.alp"), write("linked/here.dat")}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(pages_.OpenPage(name));
    }
    const std::string notes = write("other/notes.txt");
    try {
        pages_.OpenPage(notes);
        ADD_FAILURE() << "opened";
    } catch (const EMessage& error) {
        EXPECT_EQ(error.what(), std::string("A page from another folder must be named *.alg or *.alp."));
    }
    EXPECT_FALSE(fs::exists(folder_ / "other" / "notes.al~"));
    EXPECT_EQ(tabs_.Texts, (TTexts{"main", "notes", "x", "y", "here"}));
}

TEST_F(PageTabs, SaveAllSavesEveryTabAndKeepsTheCurrentPage) {
    for (const char* name : {"a.alp", "b.alg"}) {
        pages_.OpenPage(Write(name));
        db_.SetChanged(true);
    }
    SelectTab(0);
    pages_.SaveAllPages();
    EXPECT_FALSE(db_.IsAnyPageChanged());
    EXPECT_EQ(CurrentName(), "a.alp");
}

// The first save of a new project names the window; without a name Save All says so.
TEST_F(PageTabs, TheFirstSaveOfANewProjectNamesTheWindow) {
    ASSERT_TRUE(pages_.NewPage());
    ui_.Chosen.reset();
    EXPECT_FALSE(pages_.SaveAllPages());
    EXPECT_EQ(window_.Caption, "");
    const std::string project = (folder_ / "blink.alp").string();
    ui_.Chosen = project;
    EXPECT_TRUE(pages_.SaveAllPages());
    EXPECT_EQ(window_.Caption, "Zentrik for AVR - " + project);
    EXPECT_EQ(tabs_.Texts, TTexts{"blink"});
}

} // namespace
} // namespace zk
