#include "tests/support/CutButtons.h"
#include "tests/support/PlainUser.h"
#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/ControllerFakes.h"
#include "tests/zentrik/workspace/PageFixtures.h"

#include "zentrik/app/HelpWindow.h"
#include "zentrik/app/QtUi.h"
#include "zentrik/app/StatusPanel.h"
#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/chip/ui/ClicheForm.h"
#include "zentrik/chip/ui/ProjectOptionsForm.h"
#include "zentrik/hardware/ui/ProgrammerForm.h"
#include "zentrik/workspace/ui/PaintBox.h"
#include "common/CodePage.h"
#include "common/SystemErrorText.h"
#include "common/ui/TitledWindows.h"
#include "zentrik/hardware/PortIO.h"
#include "zentrik/workspace/MessageContext.h"

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

namespace zk {
namespace {

namespace fs = std::filesystem;
using C = TComponent;

class MainWindowUi : public testing::Test {
protected:
    MainWindowUi() : folder_(test::FreshTestFolder()) {
        test::UseSettingsFolder(folder_ / "config");
    }

    static QSettings Settings() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
    }
    fs::path SettingsFile() const { return folder_ / "config" / "Zentrik.conf"; }

    void Seed(const QString& language, const std::string& autoLoad) {
        QSettings settings = Settings();
        if (!language.isNull()) settings.setValue("General/Language", language);
        settings.setValue("General/AutoLoad", QString::fromStdString(autoLoad));
    }

    std::string WriteProject(const std::string& desktop) {
        test::WriteFile((folder_ / "proj.alp").string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
        test::WriteFileBytes(folder_ / "proj.ini", desktop);
        return (folder_ / "proj.alp").string();
    }

    TZentrikApplication& Start() {
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        app_->Start();
        window_ = &app_->Window();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
        return *app_;
    }

    // A modal dialog took the focus; the main window gets it back.
    void RestoreFocus() {
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    fs::path folder_;
    test::TScriptedUi ui_;
    std::unique_ptr<TZentrikApplication> app_;
    TMainWindow* window_ = nullptr;
};

TEST_F(MainWindowUi, LanguageComesFromItsFirstLetterAndSettingsAreWrittenAtExit) {
    struct TCase {
        const char* Stored;
        char Language;
        const char* FileMenu;
    };
    const TCase cases[] = {{nullptr, 'E', "File"}, {"Russian", 'R', "Файл"}, {"r", 'R', "Файл"}, {"x", 'E', "File"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "none");
        fs::remove_all(folder_ / "config");
        if (c.Stored) Seed(QString::fromUtf8(c.Stored), {});
        Start();
        EXPECT_EQ(app_->Family().Language(), c.Language);
        EXPECT_EQ(window_->Action(C::FileMenu)->text().toStdString(), c.FileMenu);
        EXPECT_EQ(fs::exists(SettingsFile()), c.Stored != nullptr);
        window_->close();
        EXPECT_FALSE(window_->isVisible());
        QSettings settings = Settings();
        EXPECT_EQ(settings.value("General/Language").toString(), QString(QLatin1Char(c.Language)));
        EXPECT_EQ(settings.value("General/AutoLoad").toString(), QString());
        app_.reset();
    }
}

TEST_F(MainWindowUi, AMissingProjectSaysSoOnceAndLeavesNoProject) {
    Seed("E", (folder_ / "gone.alp").string());
    Start();
    EXPECT_EQ(ui_.Errors.size(), 1u);
    EXPECT_FALSE(window_->Action(C::SaveMenu)->isEnabled());
    EXPECT_FALSE(window_->Action(C::CompileToolButton)->isEnabled());
    EXPECT_TRUE(window_->Action(C::OpenMenu)->isEnabled());
    EXPECT_EQ(window_->Placement(), window_->DefaultPlacement());
    EXPECT_EQ(window_->windowTitle(), "Zentrik for AVR");
}

// A project that fails at the start (its first page or a listed page missing for a moment,
// a drive not mounted) is still the one to reopen at the next start, until the user opens
// another; one that fails to open then does not take its place.
TEST_F(MainWindowUi, AProjectThatFailedAtTheStartStaysTheOneToReopen) {
    const std::string gone = (folder_ / "gone.alp").string();
    const std::string project = WriteProject("[Pages]\r\nCount=2\r\nPage1=b.alg\r\n");
    for (const std::string& failing : {gone, project}) {
        SCOPED_TRACE(failing);
        Seed("E", failing);
        Start();
        EXPECT_FALSE(app_->Controller().IsOpen());
        window_->close();
        EXPECT_EQ(Settings().value("General/AutoLoad").toString().toStdString(), failing);
        app_.reset();
    }
    // Nor does another project that fails to open take its place.
    test::WriteFile((folder_ / "other.alp").string(), test::PageFile(4, test::SampleBlock(), {}));
    test::WriteFileBytes(folder_ / "other.ini", "[Pages]\r\nCount=2\r\nPage1=missing.alg\r\n");
    Start();
    for (const std::string& other : {(folder_ / "other.alp").string(), gone}) {
        ui_.Chosen = other;
        window_->Action(C::OpenMenu)->trigger();
        EXPECT_FALSE(app_->Controller().IsOpen());
    }
    window_->close();
    EXPECT_EQ(Settings().value("General/AutoLoad").toString().toStdString(), project);
    app_.reset();
    test::WriteFile((folder_ / "b.alg").string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    Start();
    ui_.Chosen = project;
    window_->Action(C::OpenMenu)->trigger();
    ASSERT_TRUE(app_->Controller().IsOpen());
    window_->close();
    EXPECT_EQ(Settings().value("General/AutoLoad").toString().toStdString(), project);
    app_.reset();
    // Once the user has closed a project, none is the one to reopen.
    Seed("E", gone);
    Start();
    window_->Action(C::OpenMenu)->trigger();
    ASSERT_TRUE(app_->Controller().IsOpen());
    window_->Action(C::CloseProjectMenu)->trigger();
    ASSERT_FALSE(app_->Controller().IsOpen());
    window_->close();
    EXPECT_EQ(Settings().value("General/AutoLoad").toString().toStdString(), "");
}

// After a start that failed, File > New makes no other project of a page never saved:
// Exit keeps the failed one to reopen. Saved, the new page is the project to reopen.
TEST_F(MainWindowUi, ANewPageNeverSavedLeavesTheProjectToReopen) {
    const std::string gone = (folder_ / "gone.alp").string();
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        Seed("E", gone);
        Start();
        ASSERT_FALSE(app_->Controller().IsOpen());
        window_->Action(C::NewMenu)->trigger();
        ASSERT_TRUE(app_->Controller().IsOpen());
        const std::string saved = (folder_ / "new.alp").string();
        if (save) {
            ui_.Chosen = saved;
            window_->Action(C::SaveMenu)->trigger();
        }
        window_->Action(C::ExitMenu)->trigger();
        EXPECT_FALSE(window_->isVisible());
        EXPECT_EQ(Settings().value("General/AutoLoad").toString().toStdString(), save ? saved : gone);
        app_.reset();
    }
}

// Save As on the second tab onto the project's first page is refused before the question
// whether to replace it: the tabs keep their names, and the first page its file.
TEST_F(MainWindowUi, SaveAsOntoTheFileOfAnotherTabIsRefused) {
    test::WriteFile((folder_ / "b.alg").string(), test::PageFile(4, test::SampleBlock(), {}));
    const std::string project = WriteProject("[Pages]\r\nCount=2\r\nPage1=b.alg\r\n");
    const std::string first = test::ReadFileBytes(project);
    Seed("E", project);
    Start();
    ASSERT_EQ(window_->Tabs().count(), 2);
    window_->Tabs().setCurrentIndex(1);
    ui_.Chosen = project;
    window_->Action(C::SaveAsMenu)->trigger();
    EXPECT_TRUE(ui_.Questions.empty());
    EXPECT_EQ(ui_.Errors, std::vector<std::string>{"Can not save file:\"" + project + "\"\r\nIt is the file of an open page."});
    EXPECT_EQ(window_->Tabs().tabText(0), "proj");
    EXPECT_EQ(window_->Tabs().tabText(1), "b");
    EXPECT_EQ(test::ReadFileBytes(project), first);
    window_->close();
    EXPECT_NE(test::ReadFileBytes(folder_ / "proj.ini").find("Page1=b.alg"), std::string::npos);
}

// Zentrik does not wait for a FIFO's reader, which would hang every page: a page whose file
// became a FIFO no program reads fails to save at once and leaves the FIFO as it was.
TEST_F(MainWindowUi, SavingOntoAFifoNoProgramReadsFailsAtOnce) {
    const std::string project = WriteProject("");
    Seed("E", project);
    Start();
    // In a child, ended should the save wait after all.
    const std::string failures = test::AsPlainUser({folder_}, [&] {
        ::alarm(5);
        fs::remove(project);
        if (::mkfifo(project.c_str(), 0600) != 0) return std::string("no FIFO");
        window_->Action(C::SaveMenu)->trigger();
        std::string failures;
        if (ui_.Errors != std::vector<std::string>{"Can not save file:\"" + project + "\""}) failures += "no message\n";
        if (!fs::is_fifo(project)) failures += "replaced\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
}

TEST_F(MainWindowUi, TheLastProjectReopensWithItsPagesAndAStoredWindowIsPulledOnScreen) {
    test::WriteFile((folder_ / "b.alg").string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
    const std::string project = WriteProject(
        "[MainWindow]\r\nLeft=-50\r\nTop=-60\r\nWidth=3000\r\nHeight=2000\r\n[Pages]\r\nCount=2\r\nPage1=b.alg\r\n");
    Seed("E", project);
    Start();
    EXPECT_EQ(window_->windowTitle().toStdString(), "Zentrik for AVR - " + project);
    ASSERT_EQ(window_->Tabs().count(), 2);
    EXPECT_EQ(window_->Tabs().tabText(1), "b");
    // The whole frame, borders included, fills the work area; the place is the frame's corner
    // and the client's size.
    const QRect screen = window_->screen()->availableGeometry();
    EXPECT_EQ(window_->frameGeometry(), screen);
    EXPECT_EQ(window_->Placement(), (TPlacement{screen.x(), screen.y(), window_->width(), window_->height()}));
    EXPECT_TRUE(window_->Action(C::SaveMenu)->isEnabled());

    window_->close();
    EXPECT_EQ(Settings().value("General/AutoLoad").toString().toStdString(), project);
    EXPECT_NE(test::ReadFileBytes(folder_ / "proj.ini").find("Page1=b.alg"), std::string::npos);
}

// A place kept on a 1280x1024 screen, reopened on a smaller one: once the window manager has
// framed the window, title bar and borders included, it stands wholly on the work area.
TEST_F(MainWindowUi, APlaceFromALargerScreenKeepsTheWholeFrameOnTheScreen) {
    Seed("E", WriteProject("[MainWindow]\r\nLeft=160\r\nTop=128\r\nWidth=960\r\nHeight=768\r\n"));
    Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    const QRect screen = window_->screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return window_->frameGeometry() != window_->geometry() && screen.contains(window_->frameGeometry());
    })) << window_->frameGeometry().height() << " on " << screen.height();
    const TPlacement p = window_->Placement();
    EXPECT_EQ(QPoint(p.Left, p.Top), window_->frameGeometry().topLeft());
    EXPECT_EQ(QSize(p.Width, p.Height), window_->size());
}

// Numbers near the ends of an int come onto the screen before the window takes them.
TEST_F(MainWindowUi, StoredNumbersOfAnySizeGiveAWindowOnTheScreen) {
    const char* stored[] = {"Left=2147483647\r\nTop=2147483647\r\nWidth=2147483647\r\nHeight=2147483647",
                            "Left=-2147483648\r\nTop=-2147483648\r\nWidth=400\r\nHeight=300",
                            "Left=2147483000\r\nTop=5\r\nWidth=400\r\nHeight=300"};
    for (const char* keys : stored) {
        SCOPED_TRACE(keys);
        Seed("E", WriteProject(std::string("[MainWindow]\r\n") + keys + "\r\n"));
        Start();
        const QRect screen = window_->screen()->availableGeometry();
        const TPlacement p = window_->Placement();
        EXPECT_TRUE(screen.contains(QRect(p.Left, p.Top, p.Width, p.Height)));
        app_.reset();
    }
}

// The help and template windows open the first time over the main window, wholly on the
// screen.
TEST_F(MainWindowUi, HelpAndTemplatesOpenOverTheMainWindow) {
    Start();
    const QRect screen = window_->screen()->availableGeometry();
    window_->setGeometry(screen.adjusted(screen.width() / 4, screen.height() / 2, 0, 0));
    QTest::keyClick(window_, Qt::Key_F1);
    window_->Action(C::TemplatesMenu)->trigger();
    for (QWidget* opened : {static_cast<QWidget*>(window_->Help()), static_cast<QWidget*>(window_->Cliches())}) {
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(screen.contains(opened->frameGeometry())) << opened->windowTitle().toStdString();
        EXPECT_TRUE(opened->frameGeometry().intersects(window_->frameGeometry()));
    }
}

TEST_F(MainWindowUi, CaptionsOnTheActionsFollowTheLanguage) {
    Start();
    for (char letter : {'R', 'E', 'R'}) {
        app_->Family().SetLanguage(letter);
        for (int i = 0; i < kComponentCount; ++i) {
            const C component = static_cast<C>(i);
            QAction* action = window_->Action(component);
            ASSERT_NE(action, nullptr) << i;
            std::string expected = letter == 'E' ? TAlgorithmTools::EnglishText(component) : TAlgorithmTools::RussianText(component);
            if (component == C::InterruptVectorsMenu) expected = CodePage::FromUtf8(letter == 'E' ? "Interrupts" : "Прерывания");
            // A tool button's tip may say on a second line why its command is disabled.
            const QString shown =
                IsToolButton(component) ? action->toolTip().section(QLatin1Char('\n'), 0, 0) : action->text();
            EXPECT_EQ(shown.toStdString(), CodePage::ToUtf8(expected)) << letter << " " << i;
        }
    }
}

// In Russian no item of the window's own menus, in either menu set or the pop-up, reads
// English, but the help items, which keep their captions, and the memories' short names.
TEST_F(MainWindowUi, EveryMenuItemOfTheWindowSpeaksRussian) {
    Seed("R", WriteProject("[Chip]\r\nType=ATMega163\r\n"));
    Start();
    ASSERT_TRUE(app_->Controller().IsOpen());
    std::set<QAction*> own;
    for (int i = 0; i < kComponentCount; ++i) own.insert(window_->Action(static_cast<C>(i)));
    const std::set<QString> kept = {QStringLiteral("Help"), QStringLiteral("About..."), QStringLiteral("EEPROM"),
                                    QStringLiteral("SRAM")};
    std::vector<std::string> english;
    int seen = 0;
    const std::function<void(QMenu&)> walk = [&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (!action->isVisible() || action->isSeparator() || !own.contains(action)) continue;
            ++seen;
            const QString text = action->text();
            if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLower() && c.unicode() < 0x80; }) &&
                !kept.contains(text))
                english.push_back(text.toStdString());
            if (action->menu()) walk(*action->menu());
        }
    };
    for (const bool debug : {false, true}) {
        if (debug) app_->Tools().ShowDebugLayout();
        for (QAction* action : window_->menuBar()->actions()) {
            if (action->menu()) walk(*action->menu());
        }
    }
    walk(window_->PopupMenu());
    EXPECT_GT(seen, 60);
    EXPECT_EQ(english, std::vector<std::string>{});
}

// Without the parallel port the chip commands are disabled; a tool button says why as its
// menu item does, in both languages.
TEST_F(MainWindowUi, DisabledChipButtonsSayWhyInTheirToolTips) {
    const std::string device = (folder_ / "parport0").string();
    SaveProgrammerPortDevice(device);
    Start();
    for (char letter : {'R', 'E'}) {
        app_->Family().SetLanguage(letter);
        const QString reason = QString::fromStdString(
            device + (letter == 'E' ? ": No such file or directory" : ": Нет такого файла или каталога"));
        for (const auto& [button, item] : {std::pair{C::RunWithChipToolButton, C::RunwithChipMenu},
                                           std::pair{C::RunWithMonitorChipToolButton, C::RunWithMonitorChipMenu}}) {
            const QAction* action = window_->Action(button);
            const std::string caption =
                letter == 'E' ? TAlgorithmTools::EnglishText(button) : TAlgorithmTools::RussianText(button);
            EXPECT_FALSE(action->isEnabled());
            EXPECT_EQ(window_->Action(item)->toolTip(), reason);
            const QToolButton* tool = nullptr;
            for (QObject* owner : action->associatedObjects())
                if (const auto* found = qobject_cast<const QToolButton*>(owner)) tool = found;
            ASSERT_NE(tool, nullptr) << caption;
            EXPECT_EQ(tool->toolTip(), QString::fromStdString(CodePage::ToUtf8(caption)) + QLatin1Char('\n') + reason);
        }
    }
}

// A port refused to the user says why and what the user lacks in the interface's language,
// also after a switch.
TEST_F(MainWindowUi, ARefusedPortSaysWhyInTheLanguage) {
    // A port the system refuses, in the words of the messages in force.
    struct TDeniedPort final : IPortIO {
        bool Ready() const override { return false; }
        std::string Reason() const override {
            return CodePage::FromUtf8("/dev/parport0: " + SystemErrorText(EACCES, CurrentMessages().AVRMessages.Language()));
        }
        void Claim() override { throw EPortFailure(Reason()); }
        void Release() override {}
        void WriteData(uint8_t) override { Claim(); }
        uint8_t ReadData() override { Claim(); return 0; }
        uint8_t ReadStatus() override { Claim(); return 0; }
    } port;
    app_ = std::make_unique<TZentrikApplication>(&ui_, TChipHardware{.Port = &port, .Clock = nullptr, .MonitorPort = {}});
    app_->Start();
    window_ = &app_->Window();
    for (const auto& [letter, why] :
         {std::pair{'R', "/dev/parport0: Отказано в доступе (пользователь должен входить в группу lp)"},
          std::pair{'E', "/dev/parport0: Permission denied (the user must be a member of the group lp)"}}) {
        app_->Family().SetLanguage(letter);
        EXPECT_EQ(window_->Action(C::RunwithChipMenu)->toolTip(), QString::fromUtf8(why));
    }
}

// After a modal dialog closes, Qt enters the widget under the pointer again (a disabled chip
// button shows its tip, in place of the panels) but sends it no leave when the pointer moves
// on: the tip goes at the first move outside the button, panels back, as after a hover.
TEST_F(MainWindowUi, AStatusTipGoesWhenThePointerLeavesItsButtonWithoutALeave) {
    Seed("E", WriteProject(""));
    TNullPort port("/dev/parport0: No such file or directory");
    app_ = std::make_unique<TZentrikApplication>(&ui_, TChipHardware{.Port = &port, .Clock = nullptr, .MonitorPort = {}});
    app_->Start();
    window_ = &app_->Window();
    QWidget* button = nullptr;
    for (QObject* owner : window_->Action(C::RunWithChipToolButton)->associatedObjects())
        if (auto* found = qobject_cast<QToolButton*>(owner)) button = found;
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->isEnabled());
    QStatusBar& bar = *window_->statusBar();
    const QPoint centre = button->rect().center();
    QEnterEvent enter(centre, button->mapTo(window_, centre), button->mapToGlobal(centre));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(bar.currentMessage().toStdString(), port.Reason());
    EXPECT_FALSE(window_->Panel(0).isVisible());
    // A move over the button keeps the tip; one over the page takes it back.
    const auto move = [this](QWidget& widget, const QPoint& at) {
        QMouseEvent event(QEvent::MouseMove, at, widget.mapTo(window_, at), widget.mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    };
    move(*button, centre + QPoint(1, 0));
    EXPECT_EQ(bar.currentMessage().toStdString(), port.Reason());
    QWidget& page = window_->PaintBox();
    move(page, page.rect().center());
    EXPECT_EQ(bar.currentMessage(), QString());
    EXPECT_TRUE(window_->Panel(0).isVisible());
}

// Every button of the core's boxes shows its whole text beside its icon, also under the short
// title "Zentrik" ("Алгоритм изменен / Сохранить?" had its buttons squeezed to the title).
TEST(QtUiBoxes, EveryButtonShowsItsWholeText) {
    const TTitledDialogs titled;
    QWidget parent;
    TQtUi ui(&parent, [] { return std::string(); });
    const std::string changed = CodePage::FromUtf8("Алгоритм изменен\r\nСохранить?");
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"OK, No, Cancel", [&] { ui.AskOkNoCancel(changed); }},
        {"OK, No", [&] { ui.AskOkNo(changed); }},
        {"Yes, No", [&] { ui.AskYesNo(changed); }},
        {"OK", [&] { ui.ShowError("x"); }},
    };
    for (const auto& [name, show] : boxes) {
        SCOPED_TRACE(name);
        QStringList cut = {"no box"};
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            QApplication::sendPostedEvents();
            cut = test::CutButtons(*box);
            box->reject();
        });
        show();
        EXPECT_EQ(cut, QStringList());
    }
}

// A box with more lines than the screen holds (a compile report naming many jumps) stays on
// the screen with its button in reach, and its text scrolls; a short text does not.
TEST(QtUiBoxes, ALongTextScrollsAndTheButtonsStayOnTheScreen) {
    const TTitledDialogs titled;
    QWidget parent;
    TQtUi ui(&parent, [] { return std::string(); });
    std::string report = "Compiled succesful.\r\nJumps that reach a label of another name:";
    for (int row = 1; row <= 300; ++row)
        report += "\r\nmain.alp, row " + std::to_string(row) + ": \"A_long_link_name_" + std::to_string(row) +
                  "\" leads to \"Target\".";
    const std::pair<std::string, bool> cases[] = {{report, true}, {"Compiled succesful.", false}};
    for (const auto& [text, scrolls] : cases) {
        SCOPED_TRACE(scrolls ? "long" : "short");
        QRect box, button, screen;
        bool scrolled = false;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!shown) return;
            // The box as it settles: the widgets it shows later included.
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            box = shown->frameGeometry();
            const QAbstractButton* ok = shown->findChild<QAbstractButton*>();
            button = ok ? QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()) : QRect();
            screen = shown->screen()->availableGeometry();
            for (const QScrollArea* area : shown->findChildren<QScrollArea*>())
                scrolled = scrolled || (area->isVisible() && area->verticalScrollBar()->maximum() > 0);
            shown->reject();
        });
        ui.ShowInformation(text);
        EXPECT_TRUE(screen.contains(box)) << box.y() << " " << box.height();
        EXPECT_TRUE(screen.contains(button)) << button.y();
        EXPECT_EQ(scrolled, scrolls);
    }
}

// Every dialog is as wide as a window manager's title bar needs to show its title whole.
TEST_F(MainWindowUi, EveryDialogIsAsWideAsItsTitle) {
    Start();
    const QList<QDialog*> dialogs = window_->findChildren<QDialog*>();
    ASSERT_FALSE(dialogs.isEmpty());
    for (QDialog* dialog : dialogs) {
        if (!dialog->isWindow()) continue;
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        QApplication::sendPostedEvents();
        EXPECT_GE(dialog->width(), TitledWidth(*dialog));
        dialog->hide();
    }
    EXPECT_TRUE(dialogs.contains(&window_->TableSearch()));
}

// The shortcuts of both layouts with the call each one makes.
TEST_F(MainWindowUi, EveryShortcutReachesItsCommand) {
    Start();
    test::TCalls calls;
    test::TRecordingEditor editor(calls);
    editor.Ready = true;
    editor.Kind = 'C';
    TController& controller = app_->Controller();
    controller.BindViews(&editor, nullptr);
    controller.NewProject();
    ui_.Messages.clear();
    struct TKey {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Call;   // a recorded view call, or a family box
    };
    const TKey editing[] = {
        {Qt::Key_X, Qt::ControlModifier, "editor.Cut"},
        {Qt::Key_C, Qt::ControlModifier, "editor.Copy"},
        {Qt::Key_V, Qt::ControlModifier, "editor.Paste"},
        {Qt::Key_Delete, Qt::ControlModifier, "editor.DeleteSelected"},
        {Qt::Key_Backspace, Qt::AltModifier, "editor.Undo"},
        {Qt::Key_F, Qt::ControlModifier, "editor.Find"},
        {Qt::Key_F3, Qt::NoModifier, "editor.SearchAgain"},
        {Qt::Key_T, Qt::AltModifier, "editor.Insert"},
        {Qt::Key_S, Qt::AltModifier, "editor.Insert"},
        {Qt::Key_F4, Qt::NoModifier, "editor.EnableDisable"},
        {Qt::Key_F2, Qt::NoModifier, "editor.ToggleAsMacro"},
        {Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, "editor.ToggleLongBranch"},
        {Qt::Key_M, Qt::ControlModifier, "editor.Mirror"},
        {Qt::Key_F5, Qt::NoModifier, "editor.AddDeleteStopPoint"},
        {Qt::Key_F5, Qt::ControlModifier, "editor.DeleteAllStopPoints"},
        // Keyboard-map rows.
        {Qt::Key_Insert, Qt::ShiftModifier, "editor.Paste"},
        {Qt::Key_Delete, Qt::ShiftModifier, "editor.Cut"},
        {Qt::Key_Insert, Qt::ControlModifier, "editor.Copy"},
        {Qt::Key_PageUp, Qt::NoModifier, "editor.ChainUp"},
        {Qt::Key_Left, Qt::AltModifier, "editor.EditVector -1 0"},
        {Qt::Key_Home, Qt::NoModifier, "editor.HomeKey"},
        {Qt::Key_A, Qt::NoModifier, "editor.KeyPress a"},
    };
    // The simulator's own keys are driven in the simulator's tests.
    const TKey debugging[] = {
        {Qt::Key_F5, Qt::NoModifier, "editor.AddDeleteStopPoint"},
        {Qt::Key_Up, Qt::NoModifier, "editor.UpKey"},
    };
    const auto press = [&](const TKey& key) {
        SCOPED_TRACE(key.Call);
        calls.clear();
        ui_.Messages.clear();
        QTest::keyClick(window_, key.Key, key.Modifiers);
        std::vector<std::string> seen;
        for (const std::string& call : calls)
            if (call != "editor.CommitEdit" && call != "editor.Refresh" && call != "editor.ShowCursorObject" &&
                call != "editor.Show" && call != "editor.ReadOnly" && call != "editor.Editable")
                seen.push_back(call);
        seen.insert(seen.end(), ui_.Messages.begin(), ui_.Messages.end());
        EXPECT_EQ(seen, std::vector<std::string>{key.Call});
        controller.Mode = controller.Mode == TController::kEditing || !app_->Tools().State().DebugLayout
                              ? TController::kEditing
                              : TController::kSimulating;
    };
    for (const TKey& key : editing) press(key);
    // Reset Chip (F10) needs the parallel port; without one it is disabled and says why.
    const TProgrammerForm& programmer = app_->ProgrammerForm();
    const QAction* reset = window_->Action(C::ResetChipMenu);
    EXPECT_EQ(reset->isEnabled(), programmer.PortReady());
    if (!programmer.PortReady()) {
        EXPECT_TRUE(reset->statusTip().startsWith(QString::fromStdString(programmer.PortReason())));
        // A disabled menu item shows no status tip: its tool tip, shown in the menu, says why.
        EXPECT_EQ(reset->toolTip(), reset->statusTip());
        for (QObject* owner : reset->associatedObjects())
            if (const auto* menu = qobject_cast<const QMenu*>(owner)) {
                EXPECT_TRUE(menu->toolTipsVisible());
            }
    }
    // Compile and Run with simulator save the new project first (asking its name once), then ask
    // for a chip; the hidden Generate Chip asks for a description.
    ui_.Chosen = (folder_ / "shortcuts.alp").string();
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        TProjectOptionsForm& options = app_->AVRWindows().ProjectOptions();
        bool asked = false;
        QTimer::singleShot(0, &options, [&] {
            asked = options.isVisible() && options.Pages().currentIndex() == 0;
            options.reject();
        });
        QTest::keyClick(window_, Qt::Key_F9, modifiers);
        EXPECT_TRUE(asked);
        EXPECT_EQ(controller.Mode, TController::kEditing);
        RestoreFocus();
    }
    ui_.Chosen.reset();
    QTest::keyClick(window_, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ui_.Dialogs, (std::vector<TFileDialog>{TFileDialog::SaveProject, TFileDialog::ChipDescription}));
    // F12 switches the view and back.
    QTest::keyClick(window_, Qt::Key_F12);
    EXPECT_EQ(controller.View, 0);
    QTest::keyClick(window_, Qt::Key_F12);
    EXPECT_EQ(controller.View, 1);

    app_->Tools().ShowDebugLayout();
    controller.Mode = TController::kSimulating;
    for (const TKey& key : debugging) press(key);
    QTest::keyClick(window_, Qt::Key_F12);
    EXPECT_EQ(controller.View, 0);
}

TEST_F(MainWindowUi, TabActsOnReleaseAndEditorKeysOnlyInTheAlgorithmView) {
    Start();
    test::TCalls calls;
    test::TRecordingEditor editor(calls);
    test::TRecordingDataTable table(calls);
    app_->Controller().BindViews(&editor, &table);
    app_->Controller().NewProject();
    calls.clear();
    QTest::keyPress(window_, Qt::Key_Tab);
    EXPECT_TRUE(calls.empty());
    // A held key repeats its release: only the real one acts.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(window_, &repeated);
    EXPECT_TRUE(calls.empty());
    QTest::keyRelease(window_, Qt::Key_Tab);
    EXPECT_EQ(calls, std::vector<std::string>{"editor.TabKey"});
    calls.clear();
    app_->Controller().View = 0;
    QTest::keyPress(window_, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyRelease(window_, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(window_, Qt::Key_PageUp);
    EXPECT_EQ(calls, std::vector<std::string>{"table.ShiftTabKey"});
    // The key goes down with Shift and Shift is let go first: still backwards; the next Tab
    // alone goes forwards again.
    calls.clear();
    QTest::keyPress(window_, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyRelease(window_, Qt::Key_Tab);
    app_->Controller().View = 1;
    QTest::keyPress(window_, Qt::Key_Tab);
    QTest::keyRelease(window_, Qt::Key_Tab);
    EXPECT_EQ(calls, (std::vector<std::string>{"table.ShiftTabKey", "editor.TabKey"}));
}

TEST_F(MainWindowUi, TheMessagePanelIsBoldRedThreePixelsIn) {
    Start();
    TStatusPanel& panel = window_->MessagePanel();
    panel.resize(300, 24);
    panel.SetText("Value out of range");
    const auto inkOf = [](QWidget& widget) {
        QImage image(widget.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        widget.render(&image);
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return std::pair{left, right};
    };
    const auto [left, right] = inkOf(panel);
    EXPECT_GE(left, 3);
    EXPECT_LE(left, 6);
    // The same text in regular weight is narrower.
    QLabel regular("Value out of range");
    regular.setStyleSheet("color: red; background: white");
    regular.setContentsMargins(3, 0, 0, 0);
    regular.resize(300, 24);
    const auto [regularLeft, regularRight] = inkOf(regular);
    EXPECT_GT(right - left, regularRight - regularLeft);
    EXPECT_EQ(panel.toolTip(), "Value out of range");

    // The status sink writes it; a double click shows it in a box.
    window_->ShowStatusMessage(CodePage::FromUtf8("Ошибка"));
    EXPECT_EQ(panel.Text(), "Ошибка");
    QTest::mouseDClick(&panel, Qt::LeftButton);
    EXPECT_EQ(ui_.Errors, std::vector<std::string>{CodePage::FromUtf8("Ошибка")});
}

TEST_F(MainWindowUi, HelpOpensInTheLanguageAndFollowsASwitch) {
    Seed("R", {});
    Start();
    QTest::keyClick(window_, Qt::Key_F1);
    ASSERT_NE(window_->Help(), nullptr);
    EXPECT_TRUE(window_->Help()->isVisible());
    EXPECT_TRUE(window_->Help()->Browser().source().toLocalFile().endsWith("ru/index.html"));
    app_->Family().SetLanguage('E');
    EXPECT_TRUE(window_->Help()->Browser().source().toLocalFile().endsWith("en/index.html"));
}

} // namespace
} // namespace zk
