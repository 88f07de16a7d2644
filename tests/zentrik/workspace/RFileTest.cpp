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

#include <sys/stat.h>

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

// A page that fails to open takes the chip along only when no project stays open: a further
// page, whatever tab is selected, leaves the project its chip.
TEST_F(RFileTest, AFailedOpenClearsTheChipOnlyWithoutAProject) {
    EXPECT_ANY_THROW(file_.LoadProject(folder_ + "/none.alp"));
    EXPECT_EQ(tabs_.ChipsCleared, 1);
    EXPECT_EQ(ui_.Errors.size(), 1u);
    const std::string damaged = Write("damaged.alg", {'x'});
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        db_.CloseAll();
        db_.NewPage(0);
        db_.NewPage(1);
        db_.SelectPageByTab(tab);
        tabs_.ChipsCleared = 0;
        EXPECT_ANY_THROW(file_.LoadProject(damaged));
        EXPECT_EQ(tabs_.ChipsCleared, 0);
        EXPECT_EQ(db_.PageCount(), 2);
    }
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

// A save under a new name that fails leaves the page its name: named after a file that is not
// there, it would be listed so in the desktop file, and the next start could not open the
// project.
TEST_F(RFileTest, AFailedSaveUnderANewNameKeepsThePagesName) {
    const std::string first = Write("blink.alp", test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    file_.LoadProject(first);
    file_.LoadProject(Write("two.alg", test::PageFile(4, test::SampleBlock(), {})));
    db_.NewPage(2).Changed = true;
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        db_.SelectPageByTab(tab);
        const std::string before = db_.CurrentPage()->FileName;
        ui_.Errors.clear();
        ui_.Chosen = folder_ + "/missing/x.alg";
        EXPECT_FALSE(tab == 2 ? file_.Save() : file_.SaveAs());
        EXPECT_EQ(ui_.Errors, std::vector<std::string>{"Can not save file:\"" + folder_ + "/missing/x.alg\""});
        EXPECT_EQ(db_.CurrentPage()->FileName, before);
        EXPECT_FALSE(tabs_.Saved.count(tab));
    }
    EXPECT_EQ(db_.DesktopFileName(), folder_ + "/blink.ini");
}

// A page is a file: a folder, a device or a FIFO in the chosen place (links followed) is
// refused before the question whether to replace it, and stays as it was.
TEST_F(RFileTest, SavingOntoAFolderADeviceOrAFifoIsRefused) {
    file_.LoadProject(Write("blink.alp", test::PageFile(4, test::SampleBlock(), {})));
    fs::create_directory(folder_ + "/folder.alg");
    ASSERT_EQ(mkfifo((folder_ + "/fifo.alg").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", folder_ + "/null.alg");
    ui_.Yes = false;  // the old rule would replace them after Yes
    for (const char* name : {"folder.alg", "fifo.alg", "null.alg"}) {
        SCOPED_TRACE(name);
        const fs::file_type type = fs::symlink_status(folder_ + "/" + name).type();
        ui_.Errors.clear();
        ui_.Chosen = folder_ + "/" + name;
        EXPECT_FALSE(file_.SaveAs());
        EXPECT_TRUE(ui_.Questions.empty());
        EXPECT_EQ(ui_.Errors, std::vector<std::string>{"Can not save file:\"" + folder_ + "/" + name +
                                                       "\"\r\nIt is a folder, a device or a FIFO, not a file."});
        EXPECT_EQ(db_.CurrentPage()->FileName, folder_ + "/blink.alp");
        EXPECT_EQ(fs::symlink_status(folder_ + "/" + name).type(), type);
    }
}

// A page saved onto the file of another open page, or onto a file the project writes itself
// (its desktop file, written at exit, or an open page's backup, written at the next load),
// however the name is spelt, is refused before the question whether to replace the file: the
// page keeps its name and no file changes. Any other file that is there is replaced only
// after Yes.
TEST_F(RFileTest, SavingOverAFileOfTheOpenProjectIsRefusedBeforeTheReplaceQuestion) {
    const std::string first = Write("blink.alp", test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    const std::string second = Write("two.alg", test::PageFile(4, test::SampleBlock(), {}));
    Write("blink.ini", {'[', 'P', ']'});
    fs::create_directory_symlink(folder_, folder_ + "/link");
    file_.LoadProject(first);
    file_.LoadProject(second);
    std::map<std::string, std::string> kept;
    for (const char* name : {"blink.alp", "blink.ini", "blink.al~", "two.al~"})
        kept[name] = test::ReadFileBytes(folder_ + "/" + name);
    const auto refused = [&](const std::string& name, const std::string& reason, const std::function<bool()>& save) {
        SCOPED_TRACE(name);
        ui_.Errors.clear();
        ui_.Questions.clear();
        ui_.Chosen = name;
        const std::string before = db_.CurrentPage()->FileName;
        EXPECT_FALSE(save());
        EXPECT_TRUE(ui_.Questions.empty());
        EXPECT_EQ(ui_.Errors, std::vector<std::string>{"Can not save file:\"" + fs::absolute(name).string() + "\"\r\n" + reason});
        EXPECT_EQ(db_.CurrentPage()->FileName, before);
        for (const auto& [file, bytes] : kept) EXPECT_EQ(test::ReadFileBytes(folder_ + "/" + file), bytes) << file;
    };
    const std::string openPage = "It is the file of an open page.";
    const std::string ownFile = "It is the desktop file of the project or the backup of an open page.";
    const std::string relative = fs::relative(first).string();
    for (const std::string& name : {first, folder_ + "/link/blink.alp", folder_ + "/new/../blink.alp", relative})
        refused(name, openPage, [this] { return file_.SaveAs(); });
    for (const std::string& name : {folder_ + "/blink.ini", fs::relative(folder_ + "/link/blink.ini").string(),
                                    folder_ + "/blink.al~", folder_ + "/new/../two.al~"})
        refused(name, ownFile, [this] { return file_.SaveAs(); });
    db_.NewPage(2).Changed = true;
    refused(folder_ + "/link/blink.alp", openPage, [this] { return file_.Save(); });
    refused(folder_ + "/link/blink.ini", ownFile, [this] { return file_.Save(); });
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

// Save As onto a file the user may not write fails as a missing folder does: the page keeps
// the file it had and the file stays as it was.
TEST_F(RFileTest, SaveAsOntoAFileTheUserMayNotWriteKeepsThePagesFile) {
    const std::string failures = test::AsPlainUser({folder_}, [&] {
        const std::string name = Write("proj.alp", test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
        const std::string locked = Write("locked.alg", {'x'});
        ::chmod(locked.c_str(), 0444);
        file_.LoadProject(name);
        db_.SetChanged(true);
        std::string failures;
        ui_.Chosen = locked;
        if (file_.SaveAs()) failures += "saved\n";
        if (db_.CurrentPage()->FileName != name) failures += "the page is " + db_.CurrentPage()->FileName + "\n";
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
