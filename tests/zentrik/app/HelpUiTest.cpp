#include "tests/support/Command.h"
#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/chip/CompilerFixture.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/app/HelpWindow.h"
#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/chip/ui/ClicheForm.h"
#include "zentrik/simulator/ui/DbgProcessorForm.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/chip/ui/ProjectOptionsForm.h"
#include "common/CodePage.h"
#include "common/DataDir.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"

#include <QAction>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;
using C = TComponent;

// Zentrik with the shipped example open, as a new user meets it.
class HelpUi : public testing::Test {
protected:
    HelpUi() : folder_(test::FreshTestFolder()) { test::UseSettingsFolder(folder_ / "config"); }

    void Start(char language) {
        fs::copy(DataDirectory() / "examples" / "blink", folder_ / "blink");
        {
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
            settings.setValue("General/Language", QString(QLatin1Char(language)));
            settings.setValue("General/AutoLoad", QString::fromStdString((folder_ / "blink" / "blink.alp").string()));
        }
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        app_->Start();
        window_ = &app_->Window();
        RestoreFocus();
    }

    void RestoreFocus() {
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    // The page the help window shows, from the language folder on, with the section it was
    // opened at ("en/running.html", "en/dialogs.html#search").
    std::string Shown() const {
        const QUrl source = window_->Help()->Browser().source();
        const fs::path file = source.toLocalFile().toStdString();
        const std::string section = source.hasFragment() ? "#" + source.fragment().toStdString() : "";
        return (file.parent_path().filename() / file.filename()).string() + section;
    }

    fs::path folder_;
    test::TScriptedUi ui_;
    std::unique_ptr<TZentrikApplication> app_;
    TMainWindow* window_ = nullptr;
};

// F1 opens the page of what the user looks at, and a language switch keeps that page.
TEST_F(HelpUi, F1OpensThePageOfTheLayoutAndOfTheWindowInFront) {
    Start('E');
    ASSERT_TRUE(app_->Controller().IsOpen());
    QTest::keyClick(window_, Qt::Key_F1);
    ASSERT_NE(window_->Help(), nullptr);
    EXPECT_EQ(Shown(), "en/index.html");
    window_->Action(C::TemplatesMenu)->trigger();
    ASSERT_NE(window_->Cliches(), nullptr);
    QTest::keyClick(window_->Cliches(), Qt::Key_F1);
    EXPECT_EQ(Shown(), "en/dialogs.html#cliches");
    EXPECT_GT(window_->Help()->Browser().verticalScrollBar()->value(), 0);
    window_->Cliches()->close();

    RestoreFocus();
    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_EQ(app_->Controller().Mode, TController::kSimulating) << ui_.Errors.size();
    RestoreFocus();
    QTest::keyClick(window_, Qt::Key_F1);
    EXPECT_EQ(Shown(), "en/running.html");

    TDbgProcessorForm& processor = app_->DebugWindows().Processor();
    ASSERT_TRUE(processor.isVisible());
    QTest::keyClick(&processor, Qt::Key_F1);
    EXPECT_EQ(Shown(), "en/debugwindows.html");
    EXPECT_EQ(window_->Help()->windowModality(), Qt::NonModal);
    app_->Family().SetLanguage('R');
    EXPECT_EQ(Shown(), "ru/debugwindows.html");
    app_->Controller().CloseSimulator();

    // A page opened at a section keeps it through a language switch.
    window_->Cliches()->show();
    QTest::keyClick(window_->Cliches(), Qt::Key_F1);
    app_->Family().SetLanguage('E');
    EXPECT_EQ(Shown(), "en/dialogs.html#cliches");
}

// Escape in the page closes the help window, as it closes the other windows of their own.
TEST_F(HelpUi, EscapeClosesTheHelpWindow) {
    Start('R');
    for (int time = 0; time < 2; ++time) {
        QTest::keyClick(window_, Qt::Key_F1);
        THelpWindow* help = window_->Help();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(help->isVisible());
        QTest::keyClick(&help->Browser(), Qt::Key_Escape);
        EXPECT_FALSE(help->isVisible()) << time;
        RestoreFocus();
    }
}

// In a modal dialog F1 opens the dialog's page, modal over it, so that the page can be read;
// from the main window the help is an ordinary window again.
TEST_F(HelpUi, F1InADialogOpensItsPageOverTheDialog) {
    Start('R');
    struct TCase {
        const char* Page;
        std::function<QDialog&()> Dialog;
        std::function<void()> Open;
    };
    const TCase cases[] = {
        {"ru/dialogs.html#search", [this]() -> QDialog& { return window_->Search(); },
         [this] { window_->Action(C::FindMenu)->trigger(); }},
        {"ru/dialogs.html#options", [this]() -> QDialog& { return window_->EnviromentOptions(); },
         [this] { window_->Action(C::EnviromentOptionsMenu)->trigger(); }},
        // A setter goes after the last statement of the page.
        {"ru/setter.html", [this]() -> QDialog& { return app_->SetterDialog(); },
         [this] {
             QTest::keyClick(window_, Qt::Key_PageDown, Qt::ControlModifier);
             QTest::keyClick(window_, Qt::Key_S, Qt::AltModifier);
         }},
        {"ru/options.html", [this]() -> QDialog& { return app_->AVRWindows().ProjectOptions(); },
         [this] { window_->Action(C::ProjectOptionsMenu)->trigger(); }},
        // Last: the data table stays shown.
        {"ru/datatable.html#search", [this]() -> QDialog& { return window_->TableSearch(); },
         [this] {
             window_->Action(C::ToggleAlgorithmDataMenu)->trigger();
             window_->Action(C::FindMenu)->trigger();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Page);
        QDialog& dialog = c.Dialog();
        std::string shown;
        Qt::WindowModality modality = Qt::NonModal;
        bool visible = false;
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClick(&dialog, Qt::Key_F1);
            if (THelpWindow* help = window_->Help()) {
                shown = Shown();
                modality = help->windowModality();
                visible = help->isVisible();
                help->close();
            }
            dialog.reject();
        });
        c.Open();
        EXPECT_EQ(shown, c.Page);
        EXPECT_EQ(modality, Qt::ApplicationModal);
        EXPECT_TRUE(visible);
        RestoreFocus();
    }
    QTest::keyClick(window_, Qt::Key_F1);
    EXPECT_EQ(Shown(), "ru/index.html");
    EXPECT_EQ(window_->Help()->windowModality(), Qt::NonModal);
}

// A menu item's text as the user reads it: without its mnemonic mark and its key.
std::string ItemText(const QAction& action) {
    QString text = action.menu() ? action.menu()->title() : action.text();
    return text.left(text.indexOf(QLatin1Char('\t'))).remove(QLatin1Char('&')).toStdString();
}

// Whether Path ("Run", "Compile") leads from the menu Menu, or a menu below it, to an item.
bool MenuHasPath(const QMenu& menu, const std::vector<std::string>& path) {
    const QMenu* current = &menu;
    bool found = ItemText(*menu.menuAction()) == path[0];
    for (size_t i = 1; found && i < path.size(); ++i) {
        found = false;
        for (const QAction* action : current->actions())
            if (ItemText(*action) == path[i] && (i + 1 == path.size() || action->menu())) {
                current = action->menu();
                found = true;
                break;
            }
    }
    if (found) return true;
    for (const QAction* action : menu.actions())
        if (action->menu() && MenuHasPath(*action->menu(), path)) return true;
    return false;
}

// Every menu path a help page names in bold ("<b>Run &gt; Compile</b>") is a path of the
// menus of that page's language, in the editing or the debugging layout.
TEST_F(HelpUi, EveryMenuPathOfTheHelpIsAPathOfTheMenus) {
    Start('E');
    for (const char language : {'E', 'R'}) {
        SCOPED_TRACE(language);
        app_->Family().SetLanguage(language);
        const fs::path folder = fs::path(THelpWindow::ContentsFile(language).toStdString()).parent_path();
        int paths = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string html = test::ReadFileBytes(entry.path());
            for (size_t at = html.find("<b>"); at != std::string::npos; at = html.find("<b>", at + 1)) {
                std::string bold = html.substr(at + 3, html.find("</b>", at) - at - 3);
                if (bold.find("&gt;") == std::string::npos) continue;
                for (char& c : bold)
                    if (c == '\n') c = ' ';
                std::vector<std::string> path;
                for (size_t from = 0;;) {
                    const size_t to = bold.find(" &gt; ", from);
                    path.push_back(bold.substr(from, to - from));
                    if (to == std::string::npos) break;
                    from = to + 6;
                }
                bool found = false;
                for (const bool debug : {false, true})
                    for (const QMenu* menu : window_->MenuSet(debug)) found = found || MenuHasPath(*menu, path);
                EXPECT_TRUE(found) << entry.path().filename().string() << ": " << bold;
                ++paths;
            }
        }
        EXPECT_GT(paths, 0);
    }
}

// Qt's own texts, such as the standard buttons of the message boxes, follow the language.
TEST_F(HelpUi, StandardButtonsFollowTheLanguage) {
    Start('E');
    struct TCase {
        char Language;
        const char* Cancel;
        const char* No;
    };
    for (const TCase& c : {TCase{'R', "Отмена", "Нет"}, TCase{'E', "Cancel", "No"}, TCase{'R', "Отмена", "Нет"}}) {
        SCOPED_TRACE(c.Language);
        app_->Family().SetLanguage(c.Language);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zentrik"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::No | QMessageBox::Cancel);
        const auto text = [&box](QMessageBox::StandardButton button) {
            return box.button(button)->text().remove(QLatin1Char('&')).toStdString();
        };
        EXPECT_EQ(text(QMessageBox::Cancel), c.Cancel);
        EXPECT_EQ(text(QMessageBox::No), c.No);
    }
}

// Every file and folder under Folder with its size and time of change.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const fs::path& folder) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> listing;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        listing[fs::relative(entry.path(), folder).string()] = {
            fs::is_regular_file(status) ? entry.file_size() : 0,
            fs::is_symlink(status) ? fs::file_time_type() : entry.last_write_time()};
    }
    return listing;
}

// The example of a real installation in a folder of the test's, opened as the user opens it:
// Zentrik works on a copy in the user's documents folder and writes nothing into the
// installation.
class InstalledExampleUi : public testing::Test {
protected:
    InstalledExampleUi() : folder_(test::FreshTestFolder()), dataFolder_(qgetenv("ZENTRIK_DATA_DIR")) {
        test::UseSettingsFolder(folder_ / "config");
        const fs::path prefix = folder_ / "prefix";
        const fs::path build = fs::path(ZK_TOOLS_BINARY_DIR).parent_path();
        const test::TCommandRun run = test::RunCommandStatus("cmake --install '" + build.string() + "' --prefix '" +
                                                             prefix.string() + "' 2>&1");
        EXPECT_EQ(run.Status, 0) << run.Output;
        qputenv("ZENTRIK_DATA_DIR", QByteArray::fromStdString((prefix / "share" / "zentrik").string()));
        ui_.Documents = (folder_ / "Documents").string();
        before_ = Listing(prefix);
    }
    ~InstalledExampleUi() override {
        app_.reset();
        qputenv("ZENTRIK_DATA_DIR", dataFolder_);
    }

    void Start(const fs::path& autoLoad) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
        settings.setValue("General/AutoLoad", QString::fromStdString(autoLoad.string()));
        settings.sync();
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        app_->Start();
        window_ = &app_->Window();
    }

    // The installed example opened through File > Open.
    void OpenExample() {
        ui_.Chosen = example_.string();
        window_->Action(C::OpenMenu)->trigger();
    }

    std::string OpenPage() const { return app_->DB().CurrentPage() ? app_->DB().CurrentPage()->FileName : ""; }

    fs::path folder_;
    QByteArray dataFolder_;
    fs::path example_ = folder_ / "prefix" / "share" / "zentrik" / "examples" / "blink" / "blink.alp";
    fs::path copy_ = folder_ / "Documents" / "Zentrik" / "blink";
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> before_;
    test::TScriptedUi ui_;
    std::unique_ptr<TZentrikApplication> app_;
    TMainWindow* window_ = nullptr;
};

// Reopened at the start, the example is compiled in the user's copy; a copy that is there
// already is opened with the user's changes, and File > Open starts there once it is closed;
// declined, nothing opens.
TEST_F(InstalledExampleUi, CompilesACopyAndLeavesTheInstallationUnwritten) {
    Start(example_);
    ASSERT_EQ(ui_.Questions.size(), 1u);
    EXPECT_EQ(ui_.Questions[0], AlgorithmText(AlgMsg::kCopyInstalledProject) + "\r\n\"" + copy_.string() + "\"");
    ASSERT_TRUE(app_->Controller().IsOpen());
    EXPECT_EQ(OpenPage(), (copy_ / "blink.alp").string());
    EXPECT_EQ(app_->Family().GetChipName(), "ATMega163") << "the desktop file came along";
    window_->Action(C::CompileMenu)->trigger();
    EXPECT_EQ(ui_.Informations.size(), 1u) << "compiled";
    EXPECT_EQ(test::ReadFileBytes(copy_ / "blink.al~"), test::ReadFileBytes(example_));
    EXPECT_TRUE(fs::exists(copy_ / "blink.bin"));
    EXPECT_TRUE(fs::exists(copy_ / "EE_blink.bin"));
    window_->close();
    app_.reset();

    // The user's own copy stays as the user left it.
    test::WritePage(copy_, "blink.alp", {test::Vertex(), test::Field("1->r16")});
    const std::string mine = test::ReadFileBytes(copy_ / "blink.alp");
    ui_.Questions.clear();
    Start({});
    OpenExample();
    EXPECT_EQ(ui_.Questions.size(), 1u);
    EXPECT_EQ(OpenPage(), (copy_ / "blink.alp").string());
    EXPECT_EQ(test::ReadFileBytes(copy_ / "blink.alp"), mine);
    // Closed, File > Open starts in the copy, where the user worked.
    window_->Action(C::CloseProjectMenu)->trigger();
    ASSERT_FALSE(app_->Controller().IsOpen());
    ui_.Chosen.reset();
    window_->Action(C::OpenMenu)->trigger();
    EXPECT_EQ(ui_.Starts.back(), copy_.string());
    window_->close();
    app_.reset();

    fs::remove_all(folder_ / "Documents");
    ui_.Yes = false;
    Start({});
    OpenExample();
    EXPECT_FALSE(app_->Controller().IsOpen());
    EXPECT_FALSE(fs::exists(folder_ / "Documents"));
    window_->close();
    app_.reset();
    EXPECT_TRUE(ui_.Errors.empty());
    EXPECT_EQ(Listing(folder_ / "prefix"), before_);
}

// A remembered page that is not in the data folder (any more) is not copied: it fails to open
// as any missing page, with nothing asked. A page lying in the data folder itself is copied
// alone, never with the data folder's own files.
TEST_F(InstalledExampleUi, OnlyAPageThatIsThereIsCopiedAndNeverTheDataFolder) {
    const fs::path data = folder_ / "prefix" / "share" / "zentrik";
    Start(data / "gone.alp");
    EXPECT_TRUE(ui_.Questions.empty());
    EXPECT_EQ(ui_.Errors, std::vector<std::string>{AlgorithmText(AlgMsg::kCanNotOpenFile) + " \" " +
                                                   (data / "gone.alp").string() + " \""});
    EXPECT_FALSE(fs::exists(folder_ / "Documents"));
    window_->close();
    app_.reset();
    EXPECT_EQ(Listing(folder_ / "prefix"), before_);

    fs::copy_file(example_, data / "mine.alp");
    fs::copy_file(example_.parent_path() / "blink.ini", data / "mine.ini");
    Start(data / "mine.alp");
    ASSERT_TRUE(app_->Controller().IsOpen());
    EXPECT_EQ(OpenPage(), (folder_ / "Documents" / "Zentrik" / "mine" / "mine.alp").string());
    std::set<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "Documents"))
        copied.insert(fs::relative(entry.path(), folder_ / "Documents").string());
    EXPECT_EQ(copied, (std::set<std::string>{"Zentrik", "Zentrik/mine", "Zentrik/mine/mine.alp", "Zentrik/mine/mine.ini",
                                             "Zentrik/mine/mine.al~"}));
}

// When the copy cannot be made, the one box names the folder that could not be made and why,
// in the language of the window, and the example stays the project to reopen.
TEST_F(InstalledExampleUi, ACopyThatCannotBeMadeSaysWhereAndWhyAndKeepsTheProject) {
    const fs::path documents = folder_ / "Documents";
    struct TCase {
        const char* Name;
        std::function<void()> Block;
        fs::path Folder;
    };
    const TCase cases[] = {
        {"the copy's folder is a file", [&] { test::WriteFileBytes(copy_, "mine"); }, copy_},
        {"the copy's folder is a link leading nowhere", [&] { fs::create_symlink(folder_ / "nowhere", copy_); }, copy_},
        {"the documents folder is a file", [&] { test::WriteFileBytes(documents, "mine"); }, documents},
    };
    for (const char language : {'E', 'R'}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " " + language);
            fs::remove_all(documents);
            fs::create_directories(copy_.parent_path());
            if (c.Folder == documents) fs::remove_all(documents);
            c.Block();
            {
                QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
                settings.setValue("General/Language", QString(QLatin1Char(language)));
            }
            ui_.Errors.clear();
            Start(example_);
            EXPECT_FALSE(app_->Controller().IsOpen());
            EXPECT_EQ(ui_.Errors, std::vector<std::string>{AlgorithmText(AlgMsg::kCopyNotMade) + "\r\n\"" +
                                                           CodePage::FromUtf8(c.Folder.string()) + "\"\r\n" +
                                                           AlgorithmText(AlgMsg::kFileInTheWay)});
            window_->close();
            app_.reset();
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
            EXPECT_EQ(settings.value("General/AutoLoad").toString().toStdString(), example_.string());
        }
    }
    EXPECT_EQ(Listing(folder_ / "prefix"), before_);
}

// Both languages have the same pages, the contents reach every one of them, every link
// resolves, and the pages F1 opens are there.
TEST(HelpPages, EveryPageIsReachedFromTheContentsAndEveryLinkResolves) {
    std::set<std::string> names[2];
    for (int i = 0; i < 2; ++i) {
        const char language = i == 0 ? 'E' : 'R';
        SCOPED_TRACE(language);
        const fs::path folder = fs::path(THelpWindow::ContentsFile(language).toStdString()).parent_path();
        for (const auto& entry : fs::directory_iterator(folder)) names[i].insert(entry.path().filename().string());
        std::set<std::string> reached{"index.html"};
        std::vector<std::string> pending{"index.html"};
        while (!pending.empty()) {
            const std::string page = pending.back();
            pending.pop_back();
            const std::string html = test::ReadFileBytes(folder / page);
            for (size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 1)) {
                const size_t start = at + 6;
                std::string target = html.substr(start, html.find('"', start) - start);
                const size_t hash = target.find('#');
                const std::string section = hash == std::string::npos ? "" : target.substr(hash + 1);
                target = target.substr(0, hash);
                EXPECT_TRUE(fs::exists(folder / target)) << page << " -> " << target;
                if (!section.empty() && fs::exists(folder / target)) {
                    EXPECT_NE(test::ReadFileBytes(folder / target).find("id=\"" + section + "\""), std::string::npos)
                        << page << " -> " << target << "#" << section;
                }
                if (fs::exists(folder / target) && reached.insert(target).second) pending.push_back(target);
            }
        }
        EXPECT_EQ(reached, names[i]);
        for (const char* page : {"running.html", "onchip.html", "debugwindows.html", "setter.html", "programmer.html",
                                 "options.html", "example.html", "syntax.html"})
            EXPECT_TRUE(names[i].count(page)) << page;
    }
    EXPECT_EQ(names[0], names[1]);
}

} // namespace
} // namespace zk
