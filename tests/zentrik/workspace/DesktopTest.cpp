#include "ControllerFakes.h"
#include "PageFixtures.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/MessageExceptions.h"
#include "common/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zk {
namespace {

namespace fs = std::filesystem;

class DesktopTest : public testing::Test {
protected:
    DesktopTest() : folder_(test::FreshTestFolder()) {}

    void WritePage(const std::string& name) {
        test::WriteFile((folder_ / name).string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    }
    void WriteDesktop(const std::string& text) { test::WriteFileBytes(folder_ / "proj.ini", text); }
    std::string Desktop() const { return test::ReadFileBytes(folder_ / "proj.ini"); }
    // Opens proj.alp as the start-up does.
    void Open() {
        rig_.Window.AutoLoad = (folder_ / "proj.alp").string();
        rig_.Controller.Startup();
    }

    fs::path folder_;
    test::TControllerRig rig_;
};

TEST_F(DesktopTest, ANewFileHoldsWindowPagesFamilyAndWidthsInOrder) {
    for (const char* name : {"proj.alp", "a.alg", "b.alg"}) WritePage(name);
    Open();
    rig_.Controller.Pages().OpenPage((folder_ / "a.alg").string());
    rig_.Controller.Pages().OpenPage((folder_ / "b.alg").string());
    rig_.Family.Chip = "ATMega163";
    rig_.Window.Current = {10, 20, 800, 600};
    rig_.Controller.SaveDesktop();
    EXPECT_EQ(Desktop(),
              "[MainWindow]\r\nLeft=10\r\nTop=20\r\nWidth=800\r\nHeight=600\r\n\r\n"
              "[Pages]\r\nCount=3\r\nPage1=a.alg\r\nPage2=b.alg\r\n\r\n"
              "[Chip]\r\nType=ATMega163\r\n\r\n"
              "[CPU]\r\nClock Frequency=4000000\r\n\r\n"
              "[DataTableWidths]\r\nWidths=80,60\r\n");
}

TEST_F(DesktopTest, ForeignSectionsSurviveARoundTrip) {
    WritePage("proj.alp");
    const std::string port = "[\\ Port B]\r\nLeft=5\r\nCode=3\r\n";
    const std::string programmer = "[Programmer options]\r\nCounter=17\r\n";
    const std::string adc = "[DBG_ADC]\r\nChannel 0=2.5\r\n";
    WriteDesktop(port + "\r\n[MainWindow]\r\nLeft=1\r\nTop=2\r\nWidth=300\r\nHeight=200\r\n\r\n" + programmer +
                 "\r\n[Pages]\r\nCount=1\r\n\r\n" + adc);
    Open();
    EXPECT_EQ(rig_.Window.Current, (TPlacement{1, 2, 300, 200}));
    rig_.Controller.SaveDesktop();
    const std::string text = Desktop();
    const size_t at[] = {text.find(port), text.find(programmer), text.find(adc), text.find("[MainWindow]"),
                         text.find("[Pages]")};
    for (size_t position : at) ASSERT_NE(position, std::string::npos) << text;
    // In place, in their order; the rewritten sections move to the end.
    EXPECT_EQ(at[0], 0u);
    EXPECT_TRUE(std::is_sorted(std::begin(at), std::end(at))) << text;
}

// A page listed in the desktop file that cannot be opened keeps the whole project closed,
// so that nothing written later drops the page from its project.
TEST_F(DesktopTest, APageThatCannotBeOpenedKeepsTheProjectClosed) {
    struct TCase {
        const char* Name;
        std::string Entry;
        size_t Boxes;  // a damaged page says why first
    };
    const std::vector<TCase> cases = {
        {"missing", "gone.alg", 2},
        {"missing elsewhere", "../gone/gone.alg", 2},
        {"a folder", "inner", 2},
        {"newer", "newer.alg", 3},
        // Opening a page writes its backup beside it: a hand-edited list may not make Zentrik
        // write one beside a file that is not named as a page.
        {"not named as a page", "inner/x.dat", 3},
        {"not named as a page, by its full name", (folder_ / "inner" / "x.dat").string(), 3},
    };
    for (const char* name : {"proj.alp", "b.alg"}) WritePage(name);
    fs::create_directory(folder_ / "inner");
    test::WriteFileBytes(folder_ / "inner" / "x.dat", std::string("v\0", 2));
    test::WriteFile((folder_ / "newer.alg").string(), test::PageFile(5, test::SampleBlock(), {}));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string desktop = "[Pages]\r\nCount=3\r\nPage1=" + c.Entry +
                                    "\r\nPage2=b.alg\r\n[Chip]\r\nType=ATMega163\r\n[DataTableWidths]\r\nWidths=40,41\r\n";
        WriteDesktop(desktop);
        test::TControllerRig rig;
        rig.Window.AutoLoad = (folder_ / "proj.alp").string();
        rig.Controller.Startup();
        ASSERT_EQ(rig.Ui.Errors.size(), c.Boxes);
        EXPECT_EQ(rig.Ui.Errors[c.Boxes - 2], AlgorithmText(3) + " \" " + c.Entry + " \"");
        EXPECT_EQ(rig.Ui.Errors.back(), AlgorithmText(3) + " \" " + rig.Window.AutoLoad + " \"");
        EXPECT_TRUE(rig.Tabs.Texts.empty());
        EXPECT_EQ(rig.Db.PageCount(), 0);
        EXPECT_EQ(rig.Controller.Mode, TController::kNoProject);
        EXPECT_FALSE(rig.Tools.State().IsEnabled(TComponent::SaveAllMenu));
        EXPECT_EQ(rig.Family.Chip, "");
        EXPECT_EQ(rig.DataTable.Widths, "80,60");
        EXPECT_TRUE(rig.Controller.CloseQuery());
        EXPECT_EQ(Desktop(), desktop);
    }
    EXPECT_FALSE(fs::exists(folder_ / "inner" / "x.al~"));
}

// A page in the project's folder is named bare, however it was reached; one elsewhere (File >
// Open of another folder's page) relative to the project's folder, so the next start finds it.
TEST_F(DesktopTest, APageElsewhereIsNamedRelativeToTheProjectsFolder) {
    const fs::path project = folder_ / "proj", other = folder_ / "other";
    fs::create_directories(project / "inner");
    fs::create_directories(other);
    for (const fs::path& page : {project / "proj.alp", project / "here.alg", project / "inner" / "deep.alg", other / "x.alg"})
        test::WriteFile(page.string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    fs::create_directory_symlink(project, folder_ / "link");
    rig_.Window.AutoLoad = (project / "proj.alp").string();
    rig_.Controller.Startup();
    for (const fs::path& page : {folder_ / "link" / "here.alg", project / "inner" / "deep.alg", project / ".." / "other" / "x.alg"})
        rig_.Controller.Pages().OpenPage(page.string());
    rig_.Controller.SaveAll();
    const std::string desktop = test::ReadFileBytes(project / "proj.ini");
    EXPECT_NE(desktop.find("Count=4\r\nPage1=here.alg\r\nPage2=inner/deep.alg\r\nPage3=../other/x.alg\r\n"), std::string::npos)
        << desktop;

    test::TControllerRig again;
    again.Window.AutoLoad = rig_.Window.AutoLoad;
    again.Controller.Startup();
    EXPECT_TRUE(again.Ui.Errors.empty());
    EXPECT_EQ(again.Tabs.Texts, (std::vector<std::string>{"proj", "here", "deep", "x"}));
    ASSERT_EQ(again.Db.PageCount(), 4);
    EXPECT_TRUE(fs::equivalent(again.Db.Page(3)->FileName, other / "x.alg"));
}

TEST_F(DesktopTest, PageNamesAreFoundWithoutRegardToCase) {
    for (const char* name : {"proj.alp", "sub.alg"}) WritePage(name);
    WriteDesktop("[Pages]\r\nCount=3\r\nPage1=SUB.ALG\r\nPage2=\r\n");
    Open();
    EXPECT_EQ(rig_.Tabs.Texts, (std::vector<std::string>{"proj", "sub"}));
    EXPECT_TRUE(rig_.Ui.Errors.empty());
}

// A name the code page spells is kept in it, as stored projects have it; any other in the
// file system's own bytes, so that the next start still finds the page, whatever blanks or
// quotes it begins or ends with.
TEST_F(DesktopTest, APageNameRoundTripsInAnySpelling) {
    struct TCase {
        std::string Page;
        std::string Listed;
    };
    const TCase cases[] = {
        {"страница.alg", CodePage::FromUtf8("страница.alg")},
        {"日本.alg", "日本.alg"},
        {"\xFF\xFE.alg", "\xFF\xFE.alg"},
        // Blanks and quotes that reading the .ini would take away.
        {" lead.alg", "\" lead.alg\""},
        {"\tтаб.alg", "\"\t" + CodePage::FromUtf8("таб.alg") + "\""},
        {"'q.alg'", "\"'q.alg'\""},
    };
    WritePage("proj.alp");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Listed);
        WritePage(c.Page);
        fs::remove(folder_ / "proj.ini");
        test::TControllerRig rig;
        rig.Window.AutoLoad = (folder_ / "proj.alp").string();
        rig.Controller.Startup();
        rig.Controller.Pages().OpenPage((folder_ / c.Page).string());
        rig.Controller.SaveDesktop();
        EXPECT_NE(Desktop().find("Page1=" + c.Listed + "\r\n"), std::string::npos);

        test::TControllerRig again;
        again.Window.AutoLoad = rig.Window.AutoLoad;
        again.Controller.Startup();
        EXPECT_TRUE(again.Ui.Errors.empty());
        ASSERT_EQ(again.Db.PageCount(), 2);
        EXPECT_EQ(again.Db.Page(1)->FileName, (folder_ / c.Page).string());
    }
}

TEST_F(DesktopTest, TheCountIsOnlyABound) {
    WritePage("proj.alp");
    WritePage("a.alg");
    WriteDesktop("[Pages]\r\nCount=2147483647\r\nPage1=a.alg\r\n");
    Open();
    EXPECT_EQ(rig_.Tabs.Texts, (std::vector<std::string>{"proj", "a"}));
    // A page beyond the count is not opened.
    test::TControllerRig other;
    WriteDesktop("[Pages]\r\nCount=1\r\nPage1=a.alg\r\n");
    other.Window.AutoLoad = (folder_ / "proj.alp").string();
    other.Controller.Startup();
    EXPECT_EQ(other.Tabs.Texts, std::vector<std::string>{"proj"});
}

TEST_F(DesktopTest, AnUnusableWindowSizeTakesTheDefaultPlacement) {
    WritePage("proj.alp");
    for (const char* window : {"Width=0\r\nHeight=300", "Width=300\r\nHeight=-5", ""}) {
        SCOPED_TRACE(window);
        WriteDesktop(std::string("[MainWindow]\r\nLeft=7\r\nTop=8\r\n") + window + "\r\n");
        test::TControllerRig rig;
        rig.Window.AutoLoad = (folder_ / "proj.alp").string();
        rig.Controller.Startup();
        const TPlacement defaults = rig.Window.DefaultPlacement();
        const TPlacement expected = *window ? defaults : TPlacement{7, 8, defaults.Width, defaults.Height};
        EXPECT_EQ(rig.Window.Current, expected);
    }
}

TEST_F(DesktopTest, AProjectNeverSavedWritesNoDesktopUntilItHasAName) {
    rig_.Controller.NewProject();
    rig_.Db.CurrentPage()->Changed = true;
    rig_.Controller.SaveDesktop();
    EXPECT_TRUE(rig_.Controller.DesktopFileName().empty());
    EXPECT_TRUE(rig_.Controller.CloseQuery() == false);  // the save question is cancelled
    EXPECT_TRUE(fs::is_empty(folder_));
    // Save all names the pages first, then writes the desktop beside them.
    rig_.Ui.Chosen = (folder_ / "new.alp").string();
    rig_.Controller.SaveAll();
    EXPECT_TRUE(fs::exists(folder_ / "new.alp"));
    EXPECT_TRUE(fs::exists(folder_ / "new.ini"));
}

// A page and a desktop file opened through links are saved into the files the links lead
// to: the links stay, and a page shared by a link stays one page.
TEST_F(DesktopTest, SavesThroughLinksWriteTheFilesTheyLeadTo) {
    fs::create_directory(folder_ / "shared");
    WritePage("proj.alp");
    WritePage("shared/page2.alg");
    fs::create_symlink("shared/page2.alg", folder_ / "link2.alg");
    test::WriteFileBytes(folder_ / "shared" / "proj.ini", "[Chip]\r\nType=ATMega163\r\n");
    fs::create_symlink("shared/proj.ini", folder_ / "proj.ini");
    Open();
    rig_.Controller.Pages().OpenPage((folder_ / "link2.alg").string());
    ASSERT_EQ(rig_.Db.PageCount(), 2);
    TPg& page = *rig_.Db.Page(1);
    page.Changed = true;
    rig_.Db.SetVersionString("edited");
    EXPECT_TRUE(rig_.Controller.SaveAll());
    for (const char* link : {"link2.alg", "proj.ini"}) EXPECT_TRUE(fs::is_symlink(folder_ / link)) << link;
    EXPECT_NE(test::ReadFileBytes(folder_ / "shared" / "page2.alg").find("edited"), std::string::npos);
    EXPECT_NE(test::ReadFileBytes(folder_ / "shared" / "proj.ini").find("[Pages]\r\nCount=2\r\nPage1=link2.alg\r\n"),
              std::string::npos);
    EXPECT_FALSE(page.Changed);
}

TEST_F(DesktopTest, AFailedWriteIsReportedAndTheCloseGoesOn) {
    WritePage("proj.alp");
    Open();
    fs::create_directory(folder_ / "proj.ini");
    EXPECT_TRUE(rig_.Controller.CloseQuery());
    ASSERT_FALSE(rig_.Ui.Errors.empty());
    EXPECT_NE(rig_.Ui.Errors.back().find("proj.ini"), std::string::npos);
}

} // namespace
} // namespace zk
