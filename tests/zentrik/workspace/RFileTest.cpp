#include "PageFixtures.h"
#include "ScriptedUi.h"
#include "tests/support/PlainUser.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/InstalledProject.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/RFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::TScriptedUi;

// Tabs that open pages through the project, as the page view does.
class TTabs : public IPageHost {
public:
    explicit TTabs(TDB& db) : db_(db) {}
    int TabCount() const override { return db_.PageCount(); }
    int SelectedTab() const override { return db_.CurrentPage() ? db_.CurrentPage()->TabIndex : -1; }
    bool OpenPage(const std::string& name) override {
        TPg* previous = db_.CurrentPage();
        TPg& page = db_.NewPage(db_.PageCount());
        try {
            page.LoadFromFile(name);
            db_.ConvertObjects();
        } catch (...) {
            db_.ClosePageAt(db_.LastPageIndex());
            if (previous) db_.SelectPageByTab(previous->TabIndex);
            throw;
        }
        return page.TabIndex == 0;
    }
    void PageSaved(int tab, const std::string& fileName) override { Saved[tab] = fileName; }
    void LoadDesktop() override { ++Desktops; }
    void ClearChip() override { ++ChipsCleared; }
    void CloseAllPages() override { db_.CloseAll(); }

    std::map<int, std::string> Saved;
    int Desktops = 0;
    int ChipsCleared = 0;

private:
    TDB& db_;
};

class RFileTest : public testing::Test {
protected:
    RFileTest() : scope_(context_), tabs_(db_), file_(db_, ui_, tabs_) {}

    std::string Write(const std::string& name, const test::Bytes& bytes) {
        const std::string path = folder_ + "/" + name;
        test::WriteFile(path, bytes);
        return path;
    }

    TMessageContext context_;
    TMessageScope scope_;
    TDB db_;
    TScriptedUi ui_;
    TTabs tabs_;
    TRFile file_;
    std::string folder_ = test::FreshTestFolder().string();
};

TEST_F(RFileTest, OpeningTheFirstPageReadsTheDesktop) {
    const std::string name = Write("main.alp", test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    ui_.Chosen = name;
    EXPECT_TRUE(file_.Open());
    EXPECT_EQ(ui_.Dialogs, std::vector<TFileDialog>{TFileDialog::OpenProject});
    EXPECT_EQ(tabs_.Desktops, 1);
    ui_.Chosen = Write("second.alg", test::PageFile(4, test::SampleBlock(), {}));
    EXPECT_TRUE(file_.Open());
    EXPECT_EQ(ui_.Dialogs.back(), TFileDialog::Open);
    EXPECT_EQ(tabs_.Desktops, 1);
    EXPECT_EQ(db_.PageCount(), 2);
    ui_.Chosen.reset();
    EXPECT_FALSE(file_.Open());
}

TEST_F(RFileTest, NewerFileShowsWhyAndThenCanNotOpen) {
    const std::string name = Write("new.alp", test::PageFile(5, test::SampleBlock(), {}));
    EXPECT_THROW(file_.LoadProject(name), EMessage);
    EXPECT_EQ(ui_.Errors, (std::vector<std::string>{
                              "The file: \"" + name + "\" was created in the version 5 and can not be loaded",
                              "Can not open file: \" " + name + " \""}));
    EXPECT_EQ(db_.PageCount(), 0);
    ui_.Chosen = name;
    EXPECT_FALSE(file_.Open());
}

TEST_F(RFileTest, EmptyNameFailsWithoutABox) {
    EXPECT_ANY_THROW(file_.LoadProject(""));
    EXPECT_TRUE(ui_.Errors.empty());
}

TEST_F(RFileTest, FailureOnTheFirstTabClearsTheChip) {
    db_.NewPage(0);
    EXPECT_ANY_THROW(file_.LoadProject(folder_ + "/none.alg"));
    EXPECT_EQ(tabs_.ChipsCleared, 1);
    EXPECT_EQ(ui_.Errors.size(), 1u);
}

TEST_F(RFileTest, SaveAsksForANameOnceAndNamesTheTab) {
    db_.NewPage(0).Changed = true;
    ui_.Chosen.reset();
    EXPECT_FALSE(file_.Save());
    EXPECT_TRUE(db_.IsPageChanged());
    ui_.Chosen = folder_ + "/proj.alp";
    EXPECT_TRUE(file_.Save());
    EXPECT_EQ(ui_.Dialogs, (std::vector<TFileDialog>{TFileDialog::SaveProject, TFileDialog::SaveProject}));
    EXPECT_FALSE(db_.IsPageChanged());
    EXPECT_EQ(tabs_.Saved[0], folder_ + "/proj.alp");
    EXPECT_TRUE(fs::exists(folder_ + "/proj.alp"));
    db_.SetChanged(true);
    EXPECT_TRUE(file_.Save());
    EXPECT_EQ(ui_.Dialogs.size(), 2u) << "a named page saves without a dialog";
}

// A page saved onto the file of another open page, however the name is spelt, is refused
// before the question whether to replace the file: the page keeps its name and no file
// changes. Any other file that is there is replaced only after Yes.
TEST_F(RFileTest, SavingOverTheFileOfAnotherOpenPageIsRefusedBeforeTheReplaceQuestion) {
    const std::string first = Write("blink.alp", test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    const std::string second = Write("two.alg", test::PageFile(4, test::SampleBlock(), {}));
    fs::create_directory_symlink(folder_, folder_ + "/link");
    file_.LoadProject(first);
    file_.LoadProject(second);
    const std::string kept = test::ReadFileBytes(first);
    const auto refused = [&](const std::string& name, const std::function<bool()>& save) {
        SCOPED_TRACE(name);
        ui_.Errors.clear();
        ui_.Questions.clear();
        ui_.Chosen = name;
        const std::string before = db_.CurrentPage()->FileName;
        EXPECT_FALSE(save());
        EXPECT_TRUE(ui_.Questions.empty());
        EXPECT_EQ(ui_.Errors, std::vector<std::string>{"Can not save file:\"" + fs::absolute(name).string() +
                                                       "\"\r\nIt is the file of an open page."});
        EXPECT_EQ(db_.CurrentPage()->FileName, before);
        EXPECT_EQ(test::ReadFileBytes(first), kept);
    };
    const std::string relative = fs::relative(first).string();
    for (const std::string& name : {first, folder_ + "/link/blink.alp", folder_ + "/new/../blink.alp", relative})
        refused(name, [this] { return file_.SaveAs(); });
    db_.NewPage(2).Changed = true;
    refused(folder_ + "/link/blink.alp", [this] { return file_.Save(); });
    db_.ClosePageByTab(2);

    db_.SelectPageByTab(1);
    const std::string other = Write("other.alg", {'x'});
    ui_.Chosen = other;
    ui_.Yes = false;
    EXPECT_FALSE(file_.SaveAs());
    EXPECT_EQ(ui_.Questions, std::vector<std::string>{"\"" + other + "\" already exists.\r\nDo you want to replace it?"});
    EXPECT_EQ(test::ReadFileBytes(other), "x");
    EXPECT_EQ(db_.CurrentPage()->FileName, second);
    ui_.Yes = true;
    EXPECT_TRUE(file_.SaveAs());
    EXPECT_EQ(test::ReadFileBytes(other), test::ReadFileBytes(second));
    // Its own file is no other page's.
    ui_.Chosen = folder_ + "/link/other.alg";
    EXPECT_TRUE(file_.SaveAs());
    EXPECT_EQ(ui_.Questions.size(), 3u);
}

// A page its user may not write is not replaced by a save (the rename would need only the
// folder's permission): the save fails as in a read-only folder and the page stays changed.
TEST_F(RFileTest, APageTheUserMayNotWriteIsNotSaved) {
    const std::string failures = test::AsPlainUser({folder_}, [&] {
        const std::string name = Write("proj.alp", test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
        const std::string before = test::ReadFileBytes(name);
        ::chmod(name.c_str(), 0444);
        file_.LoadProject(name);
        db_.SetChanged(true);
        db_.SetVersionString("edited");
        std::string failures;
        if (file_.Save()) failures += "saved\n";
        if (!db_.IsPageChanged()) failures += "no longer changed\n";
        if (test::ReadFileBytes(name) != before) failures += "replaced\n";
        if (ui_.Errors != std::vector<std::string>{"Can not save file:\"" + name + "\""}) failures += "no message\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
}

// A save to a new name that fails (a file the user may not write, a folder that is not there)
// leaves the page with the file it had, or with none, so that the next save, the tab and the
// desktop file do not name a file that never got the page.
TEST_F(RFileTest, AFailedSaveToANewNameKeepsThePagesFile) {
    const std::string failures = test::AsPlainUser({folder_}, [&] {
        const std::string name = Write("proj.alp", test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
        const std::string locked = Write("locked.alg", {'x'});
        ::chmod(locked.c_str(), 0444);
        file_.LoadProject(name);
        db_.SetChanged(true);
        std::string failures;
        const auto check = [&](const std::string& target, const std::function<bool()>& save, const std::string& kept) {
            ui_.Chosen = target;
            if (save()) failures += target + ": saved\n";
            if (db_.CurrentPage()->FileName != kept) failures += target + ": the page is " + db_.CurrentPage()->FileName + "\n";
        };
        for (const std::string& target : {locked, folder_ + "/missing/x.alg"}) check(target, [&] { return file_.SaveAs(); }, name);
        db_.NewPage(1).Changed = true;
        check(folder_ + "/missing/y.alg", [&] { return file_.Save(); }, "");
        if (test::ReadFileBytes(locked) != "x") failures += "replaced\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
}

TEST_F(RFileTest, QuerySaveGoesOnOnlyWhenSavedOrDeclined) {
    struct Case {
        const char* what;
        IUi::TAnswer answer;
        std::string fileName;
        std::optional<std::string> chosen;
        bool goOn;
        bool stillChanged;
        size_t errors;
    } cases[] = {
        {"saved", IUi::TAnswer::Ok, "saved.alg", {}, true, false, 0},
        {"save fails", IUi::TAnswer::Ok, "missing/x.alg", {}, false, true, 1},
        {"dialog cancelled", IUi::TAnswer::Ok, "", {}, false, true, 0},
        {"declined", IUi::TAnswer::No, "saved.alg", {}, true, true, 0},
        {"cancelled", IUi::TAnswer::Cancel, "saved.alg", {}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDB db;
        TScriptedUi ui;
        TTabs tabs(db);
        TRFile file(db, ui, tabs);
        TPg& page = db.NewPage(1);
        page.FileName = c.fileName.empty() ? "" : folder_ + "/" + c.fileName;
        page.Changed = true;
        ui.Answer = c.answer;
        ui.Chosen = c.chosen;
        EXPECT_EQ(file.QuerySave(), c.goOn);
        EXPECT_EQ(ui.Questions, std::vector<std::string>{"Algorithm is modified\r\nSave it?"});
        EXPECT_EQ(page.Changed, c.stillChanged);
        ASSERT_EQ(ui.Errors.size(), c.errors);
        if (c.errors) {
            EXPECT_EQ(ui.Errors[0], "Can not save file:\"" + folder_ + "/missing/x.alg\"");
        }
    }
    TDB db;
    TScriptedUi ui;
    TTabs tabs(db);
    TRFile file(db, ui, tabs);
    EXPECT_TRUE(file.QuerySave()) << "nothing open";
    db.NewPage(0);
    EXPECT_TRUE(file.QuerySave()) << "nothing changed";
    EXPECT_TRUE(ui.Questions.empty());
}

// A page inside the data folder is opened from a copy of its folder, however its name is
// spelt; a page in a folder whose name only begins like it is opened itself. A copy that is
// there keeps its files, No copies nothing, and nothing is written into the data folder.
TEST_F(RFileTest, APageOfTheDataFolderIsOpenedFromACopyInTheDocuments) {
    const fs::path root = folder_, data = root / "share" / "zentrik", example = data / "examples" / "blink";
    fs::create_directories(example);
    test::WriteFile((example / "blink.alp").string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    test::WriteFileBytes(example / "blink.ini", "[Chip]\r\n");
    fs::create_directory_symlink(data, root / "link");
    ui_.Documents = (root / "Documents").string();
    const fs::path copy = root / "Documents" / "Zentrik" / "blink";

    for (const fs::path& name : {example / "blink.alp", data / "examples" / ".." / "examples" / "blink" / "blink.alp",
                                 root / "link" / "examples" / "blink" / "blink.alp"}) {
        SCOPED_TRACE(name);
        ui_.Questions.clear();
        EXPECT_EQ(PageOutsideData(ui_, name.string(), data), (copy / "blink.alp").string());
        EXPECT_EQ(ui_.Questions.size(), 1u);
        EXPECT_EQ(test::ReadFileBytes(copy / "blink.ini"), "[Chip]\r\n");
        fs::remove(copy / "blink.ini");
    }

    const fs::path beside = root / "share" / "zentrik2" / "blink.alp";
    ui_.Questions.clear();
    EXPECT_EQ(PageOutsideData(ui_, beside.string(), data), beside.string());
    EXPECT_TRUE(ui_.Questions.empty());

    test::WriteFileBytes(copy / "blink.ini", "mine");
    EXPECT_EQ(PageOutsideData(ui_, (example / "blink.alp").string(), data), (copy / "blink.alp").string());
    EXPECT_EQ(test::ReadFileBytes(copy / "blink.ini"), "mine");

    fs::remove_all(root / "Documents");
    ui_.Yes = false;
    EXPECT_EQ(PageOutsideData(ui_, (example / "blink.alp").string(), data), std::nullopt);
    EXPECT_FALSE(fs::exists(root / "Documents"));
    EXPECT_EQ(std::distance(fs::directory_iterator(example), fs::directory_iterator()), 2);
}

} // namespace
} // namespace zk
