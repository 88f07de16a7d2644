#include "tests/support/Command.h"
#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/chip/CompilerFixture.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/app/StatusPanel.h"
#include "zentrik/chip/CustomSetter.h"
#include "zentrik/simulator/ui/CustomDbgMapForm.h"
#include "zentrik/simulator/ui/DbgAllInterruptsForm.h"
#include "zentrik/simulator/ui/DbgProcessorForm.h"
#include "zentrik/simulator/ui/DbgWorkingRegistersForm.h"
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/ui/CompilingForm.h"
#include "zentrik/workspace/ui/PaintBox.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/chip/ui/ProjectOptionsForm.h"
#include "common/CodePage.h"
#include "common/DataDir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSettings>
#include <QTabBar>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

namespace zk {
namespace {

namespace fs = std::filesystem;

// Where the environment options keep the output type.
const QString kOutputTypeKey = QStringLiteral("General/Type of output file");

using C = TComponent;
using test::Condition;
using test::Field;
using test::Jump;
using test::Label;
using test::SkipTest;
using test::TextHead;
using test::TextLine;
using test::Vertex;

// The editor's side of the AVR operations: the error place, the execution point and
// entered text.
class TPlaceEditor final : public IAlgorithmView {
public:
    struct TError {
        int Offset, Caret;
        bool Link;
        bool operator==(const TError&) const = default;
    };
    void ShowError(int offset, int caret, bool link) override { Errors.push_back({offset, caret, link}); }
    void ShowExecutionPoint(int position, bool error) override { Points.emplace_back(position, error); }
    void ClearExecutionPoint() override { ++Cleared; }
    void EnterName(const std::string& name) override { Entered.push_back(name); }

    std::vector<TError> Errors;
    std::vector<std::pair<int, bool>> Points;
    int Cleared = 0;
    std::vector<std::string> Entered;
};

std::string Tool(const std::string& name) { return "'" + (fs::path(ZK_TOOLS_BINARY_DIR) / name / name).string() + "'"; }

// The images of a folder: every file but pages, backups and the desktop file.
std::map<std::string, std::string> Images(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".alp" && extension != ".alg" && extension != ".al~" && extension != ".ini")
            files[entry.path().filename().string()] = test::ReadFileBytes(entry.path());
    }
    return files;
}

void RemoveImages(const fs::path& folder) {
    for (const auto& [name, bytes] : Images(folder)) fs::remove(folder / name);
}

// The record offsets of a page's objects, in order.
std::vector<int> Offsets(TPg* page) {
    TEObj object(&page);
    object.Reload();
    std::vector<int> offsets;
    do offsets.push_back(static_cast<int>(object.Offset));
    while (object.Next());
    return offsets;
}

// "key=value" lines of a driver's output.
std::map<std::string, std::string> Values(const std::string& output) {
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

class AVROperationsUi : public testing::Test {
protected:
    AVROperationsUi() : folder_(test::FreshTestFolder()) {
        test::UseSettingsFolder(folder_ / "config");
        project_ = folder_ / "project";
        fs::create_directories(project_);
    }

    static QSettings Settings() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
    }

    // A project of a first page and, when given, a second, for Chip, with further Sections of
    // the desktop file; the app opens it.
    void Open(const test::TTestPage& main, const test::TTestPage& second = {}, const std::string& chip = "ATMega163",
              const std::string& sections = {}) {
        test::WritePage(project_, "main.alp", main);
        std::string desktop = "[Chip]\r\nType=" + chip + "\r\n" + sections;
        if (!second.empty()) {
            test::WritePage(project_, "second.alg", second);
            desktop += "[Pages]\r\nCount=2\r\nPage1=second.alg\r\n";
        }
        test::WriteFileBytes(project_ / "main.ini", desktop);
        Settings().setValue("General/AutoLoad", QString::fromStdString((project_ / "main.alp").string()));
        Start();
    }

    void Start() {
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        app_->Start();
        window_ = &app_->Window();
        if (!realEditor_) app_->Controller().BindViews(&editor_, nullptr);
        RestoreFocus();
        TCompilingForm& compiling = app_->AVRWindows().Compiling();
        QObject::connect(&compiling.Bar(), &QProgressBar::valueChanged, [this](int value) { progress_.push_back(value); });
    }

    void RestoreFocus() {
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    bool Enabled(C component) const { return window_->Action(component)->isEnabled(); }
    TController& Controller() { return app_->Controller(); }
    TDebug& Debug() { return app_->Family().Debug(); }
    TStatement Here() { return Debug().StatementAt(Debug().CPU().PC); }

    // Runs Action while the project options are up, then closes them with Close.
    void WithOptions(const std::function<void(TProjectOptionsForm&)>& action,
                     const std::function<void(TProjectOptionsForm&)>& open) {
        TProjectOptionsForm& options = app_->AVRWindows().ProjectOptions();
        bool shown = false;
        QTimer::singleShot(0, &options, [&] {
            shown = options.isVisible();
            action(options);
            if (options.isVisible()) options.reject();
        });
        open(options);
        EXPECT_TRUE(shown);
        RestoreFocus();
    }

    fs::path folder_, project_;
    test::TScriptedUi ui_;
    TPlaceEditor editor_;
    // The program's own editor instead of the recording one.
    bool realEditor_ = false;
    std::vector<int> progress_;
    std::unique_ptr<TZentrikApplication> app_;
    TMainWindow* window_ = nullptr;
};

// The stack at the end of the ATmega163's SRAM, a call and a subroutine.
const test::TTestPage kMain = {Vertex(),         Field("$04->r16"),    Field("r16->SPH"),  Field("$5F->r16"),
                               Field("r16->SPL"), Field("$12->r16"),    Field("Sub"),       Field("$34->r17"),
                               Label("End"),      Jump("End"),          Vertex("Sub", 20, 0), Field("$56->r18"),
                               Field("RET")};

// The same with the second page included after the subroutine.
test::TTestPage WithSecond() {
    test::TTestPage page = kMain;
    page.push_back(Field("Compile: second"));
    return page;
}

// Ctrl+F9 writes what the command-line compiler writes, in the output type of the settings.
TEST_F(AVROperationsUi, CompileWritesTheImagesOfTheOutputType) {
    const test::TTestPage second = {Vertex("Two", 4, 0), TextHead("EEPROM:", 300), TextLine("Table DB: 1, 2, 3")};
    const fs::path reference = folder_ / "reference";
    fs::create_directories(reference);
    test::WritePage(reference, "main.alp", WithSecond());
    test::WritePage(reference, "second.alg", second);
    Open(WithSecond(), second);
    const std::pair<std::optional<int>, int> types[] = {{std::nullopt, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 0}};
    for (const auto& [stored, type] : types) {
        SCOPED_TRACE(stored.value_or(-99));
        if (stored)
            Settings().setValue(kOutputTypeKey, *stored);
        else
            Settings().remove(kOutputTypeKey);
        RemoveImages(project_);
        RemoveImages(reference);
        progress_.clear();
        ui_.Informations.clear();
        app_->DB().SetChanged(true);
        QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);

        const test::TCommandRun run = test::RunCommandStatus(Tool("zentrik-compile") + " '" +
                                                             (reference / "main.alp").string() +
                                                             "' --chip ATMega163 --output-type " + std::to_string(type));
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(Images(project_), Images(reference));
        EXPECT_EQ(Images(project_).size(), 2u);
        ASSERT_EQ(ui_.Informations.size(), 1u);
        const std::string box = "Compiled succeful.\r\r\n";
        EXPECT_EQ(ui_.Informations[0].substr(0, box.size()), box);
        EXPECT_EQ(ui_.Informations[0].substr(box.size()), app_->Family().GetCompileReport());
        EXPECT_FALSE(app_->Family().GetCompileReport().empty());
        EXPECT_EQ(progress_, (std::vector<int>{0, 50, 100}));
        EXPECT_FALSE(app_->AVRWindows().Compiling().isVisible());
        EXPECT_FALSE(app_->DB().IsAnyPageChanged());
    }
}

// The first compile of a new project saves it first: the images go beside its first page,
// none into the current folder, and every compile writes them again.
TEST_F(AVROperationsUi, TheFirstCompileOfANewProjectWritesBesideItsFirstPage) {
    realEditor_ = true;
    Start();
    const fs::path here = folder_ / "here";
    fs::create_directories(here);
    // Started from a folder of its own, as from a shell.
    struct TInFolder {
        fs::path Started = fs::current_path();
        explicit TInFolder(const fs::path& folder) { fs::current_path(folder); }
        ~TInFolder() { fs::current_path(Started); }
    } inHere(here);
    window_->Action(C::NewMenu)->trigger();
    ASSERT_TRUE(app_->DB().CurrentPage());
    app_->Family().SetChipName("ATMega163");
    ui_.Chosen = (project_ / "blink.alp").string();
    for (int compile = 0; compile < 2; ++compile) {
        SCOPED_TRACE(compile);
        ui_.Informations.clear();
        QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
        EXPECT_EQ(ui_.Informations.size(), 1u);
        std::map<std::string, std::string> images = Images(project_);
        EXPECT_EQ(images.size(), 2u);
        EXPECT_TRUE(images.contains("blink.bin") && images.contains("EE_blink.bin"));
        EXPECT_TRUE(fs::is_empty(here));
        RemoveImages(project_);
    }
    EXPECT_EQ(ui_.Dialogs.size(), 1u) << "the name is asked for once";
    EXPECT_TRUE(fs::exists(project_ / "blink.ini"));

    // Private files stay private across the saves of a compile.
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    for (const char* name : {"blink.alp", "blink.ini", "blink.bin", "EE_blink.bin"})
        fs::permissions(project_ / name, own);
    app_->DB().SetChanged(true);
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    for (const char* name : {"blink.alp", "blink.ini", "blink.bin", "EE_blink.bin"})
        EXPECT_EQ(fs::status(project_ / name).permissions() & fs::perms::mask, own) << name;
}

// Compile saves first; a desktop file that cannot be written is named in a box and the
// compile goes on, as the help says.
TEST_F(AVROperationsUi, ADesktopFileThatCannotBeWrittenLetsTheCompileGoOn) {
    Open(kMain);
    fs::remove(project_ / "main.ini");
    fs::create_directory(project_ / "main.ini");
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_EQ(ui_.Errors.size(), 1u);
    EXPECT_NE(ui_.Errors[0].find("main.ini"), std::string::npos);
    EXPECT_EQ(ui_.Informations.size(), 1u);
    EXPECT_FALSE(Images(project_).empty());
}

// Whatever the first compile of a new project changed, the chip it asked for or options set
// before it, is saved with it: the page ends unchanged, the status bar says so in either
// language, and a further compile leaves it so.
TEST_F(AVROperationsUi, TheFirstCompileOfANewProjectLeavesItSaved) {
    realEditor_ = true;
    struct TCase {
        const char* Name;
        bool OptionsFirst;   // set from the menu before the compile, else in the dialog the compile opens
        int Clock;
    };
    const TCase cases[] = {{"the chip the compile asks for", false, 4000000},
                           {"chip and clock the compile asks for", false, 8000000},
                           {"options set before the compile", true, 8000000}};
    for (const char* language : {"E", "R"})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.Name);
            app_.reset();
            fs::remove_all(project_);
            fs::create_directories(project_);
            Settings().setValue("General/Language", language);
            Settings().remove("General/AutoLoad");
            Start();
            window_->Action(C::NewMenu)->trigger();
            const auto apply = [&c](TProjectOptionsForm& options) {
                emit options.ChipList().activated(options.ChipList().findText("ATMega163"));
                options.Clock().setValue(c.Clock);
                QTest::mouseClick(&options.ApplyButton(), Qt::LeftButton);
            };
            const auto compile = [this] { QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier); };
            ui_.Dialogs.clear();
            ui_.Informations.clear();
            ui_.Chosen = (project_ / "blink.alp").string();
            if (c.OptionsFirst) {
                WithOptions(apply, [this](TProjectOptionsForm&) { window_->Action(C::ProjectOptionsMenu)->trigger(); });
                EXPECT_EQ(window_->Panel(1).text().toStdString(), std::string(language) == "R" ? "Изменён" : "Modified");
                compile();
            } else {
                WithOptions(apply, [&compile](TProjectOptionsForm&) { compile(); });
            }
            ASSERT_EQ(ui_.Informations.size(), 1u) << window_->MessagePanel().Text().toStdString();
            EXPECT_EQ(ui_.Dialogs.size(), 1u);
            const std::string desktop = test::ReadFileBytes(project_ / "blink.ini");
            EXPECT_NE(desktop.find("Type=ATMega163\r\n"), std::string::npos);
            EXPECT_NE(desktop.find("Clock Frequency=" + std::to_string(c.Clock) + "\r\n"), std::string::npos);
            for (int compiles = 1; compiles <= 2; ++compiles) {
                SCOPED_TRACE(compiles);
                EXPECT_EQ(window_->Panel(1).text(), "");
                EXPECT_FALSE(app_->DB().IsPageChanged());
                EXPECT_FALSE(app_->DB().IsAnyPageChanged());
                compile();
            }
            EXPECT_EQ(ui_.Dialogs.size(), 1u);
        }
}

// Under umask 022 nothing made from a page is more open than the page: the backup written on
// loading takes its mode, the images of each output type and a new desktop file lose every
// group or others bit it lacks (and the umask's), and the saved page keeps its own.
TEST_F(AVROperationsUi, FilesMadeFromAPageAreNoMoreOpenThanIt) {
    using P = fs::perms;
    const P own = P::owner_read | P::owner_write;
    const struct {
        P Page;
        int Type;
        const char* Extension;
    } cases[] = {{own, 0, ".bin"}, {own, 1, ".hex"}, {own, 2, ".rom"}, {own | P::group_read, 1, ".hex"},
                 {own | P::group_read | P::group_write, 2, ".rom"}};
    const test::TUmask mask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Page));
        SCOPED_TRACE(c.Extension);
        app_.reset();
        fs::remove_all(project_);
        fs::create_directories(project_);
        test::WritePage(project_, "main.alp", kMain);
        fs::permissions(project_ / "main.alp", c.Page);
        test::WriteFileBytes(project_ / "main.ini", "[Chip]\r\nType=ATMega163\r\n");
        Settings().setValue("General/AutoLoad", QString::fromStdString((project_ / "main.alp").string()));
        Settings().setValue(kOutputTypeKey, c.Type);
        Start();
        ASSERT_TRUE(Controller().IsOpen());
        fs::remove(project_ / "main.ini");
        app_->DB().SetChanged(true);
        ui_.Informations.clear();
        QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
        ASSERT_EQ(ui_.Informations.size(), 1u) << "compiled";
        const auto mode = [this](const std::string& name) { return fs::status(project_ / name).permissions() & P::mask; };
        EXPECT_EQ(mode("main.alp"), c.Page);
        EXPECT_EQ(mode("main.al~"), c.Page);
        // The umask still takes its bits from what is made.
        const P made = c.Page & ~(P::group_write | P::others_write);
        const std::string image = std::string("main") + c.Extension;
        for (const std::string& name : {std::string("main.ini"), image, "EE_" + image}) EXPECT_EQ(mode(name), made) << name;
    }
}

// A compile error on the second page brings that page up with the compiler's place and
// names the error in the status line.
TEST_F(AVROperationsUi, AnErrorShowsItsPlaceAndNoBox) {
    struct TCase {
        const char* Name;
        test::TTestPage Second;
        int Object;   // index of the failing object on the page
        bool Link;
    };
    const TCase cases[] = {
        {"field", {Vertex("Two", 4, 0), Field("NOP"), Field("5->r5")}, 2, false},
        {"condition's link", {Vertex("Two", 4, 0), SkipTest("r16<r17", "")}, 1, true},
        // The system's error, not one of the program's messages, names itself too.
        {"an included page that is not there", {Vertex("Two", 4, 0), Field("NOP"), Field("Compile: nothere")}, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        app_.reset();
        editor_ = {};
        Open(WithSecond(), c.Second);
        progress_.clear();
        for (const auto key : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
            editor_.Errors.clear();
            QTest::keyClick(window_, Qt::Key_F9, key);
            const TCompileErrorPlace& place = app_->Family().Compiler().LastError();
            TPg* page = app_->DB().CurrentPage();
            ASSERT_EQ(place.Page, page);
            EXPECT_EQ(fs::path(page->FileName).filename(), "second.alg");
            EXPECT_EQ(window_->Tabs().currentIndex(), 1);
            EXPECT_EQ(Controller().View, 1);
            EXPECT_EQ(place.ObjectOffset, Offsets(page)[static_cast<size_t>(c.Object)]);
            EXPECT_EQ(place.LinkError, c.Link);
            EXPECT_EQ(editor_.Errors, (std::vector<TPlaceEditor::TError>{{place.ObjectOffset, place.Caret, c.Link}}));
            EXPECT_NE(place.Message, "");
            EXPECT_EQ(CodePage::FromUtf8(window_->MessagePanel().Text().toStdString()), place.Message);
            EXPECT_TRUE(ui_.Informations.empty());
            EXPECT_TRUE(ui_.Errors.empty());
            EXPECT_EQ(Controller().Mode, TController::kEditing);
            EXPECT_FALSE(app_->Tools().State().DebugLayout);
            EXPECT_FALSE(app_->AVRWindows().Compiling().isVisible());
            EXPECT_EQ(progress_.back(), 100);
        }
    }
}

// F9 compiles and opens the simulator; a stop point stops the run where the driver stops.
TEST_F(AVROperationsUi, RunStopsAtAStopPointWithTheDriversRegisters) {
    Settings().setValue(kOutputTypeKey, 1);
    Open({Vertex(), Field("$12->r16"), Field("$34->r17"), Field("$56->r18"), Field("NOP", ObjFlag::StopPoint),
          Label("End"), Jump("End")});
    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_EQ(Controller().Mode, TController::kSimulating) << window_->MessagePanel().Text().toStdString();
    EXPECT_TRUE(app_->Tools().State().DebugLayout);
    EXPECT_EQ(window_->menuBar()->actions().front()->text(), "Debug");
    EXPECT_TRUE(Enabled(C::RunDebugMenu));
    EXPECT_FALSE(Enabled(C::StopDebugMenu));

    editor_.Points.clear();
    QTest::keyClick(window_, Qt::Key_F9);
    const int stop = Offsets(app_->DB().Page(0))[4];
    EXPECT_EQ(Here(), (TStatement{stop, 1}));
    ASSERT_FALSE(editor_.Points.empty());
    EXPECT_EQ(editor_.Points.back(), std::make_pair(stop, false));

    TDbgCPU& cpu = Debug().CPU();
    const test::TCommandRun run = test::RunCommandStatus(
        Tool("zentrik-sim") + " --chip ATMega163 --hex '" + (project_ / "main.hex").string() + "' --stop-at " +
        std::to_string(cpu.PC) + " --zero-sram 2>/dev/null");
    ASSERT_EQ(run.Status, 0) << run.Output;
    std::map<std::string, std::string> expected = Values(run.Output);
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", cpu.PC);
    EXPECT_EQ(expected["pc"], text);
    EXPECT_EQ(expected["cycles"], std::to_string(cpu.Cycles));
    std::snprintf(text, sizeof text, "0x%02x", cpu.GetSREG());
    EXPECT_EQ(expected["sreg"], text);
    // r16 to r18 are the program's; the others hold the random start values.
    std::istringstream registers(expected["regs"]);
    for (int r = 0; r < 19; ++r) {
        std::string hex;
        registers >> hex;
        if (r >= 16) {
            EXPECT_EQ(std::stoi(hex, nullptr, 16), cpu.Data(r)) << "r" << r;
        }
    }
}

// The debug windows come up at the first Start as the project file left them.
TEST_F(AVROperationsUi, TheDebugWindowsOpenAtTheFirstStartAsTheProjectFileLeftThem) {
    Open(kMain, {}, "ATMega163",
         "[\\Processor]\r\nLeft=30\r\nTop=40\r\nShowed=1\r\nWindowMinimized=0\r\nPC code=2\r\n"
         "[SRAM Map]\r\nLeft=50\r\nTop=60\r\nWidth=310\r\nHeight=210\r\nShowed=1\r\nData code=0\r\n"
         "[\\Working Registers]\r\nShowed=0\r\n");
    TDbgWindows& windows = app_->DebugWindows();
    TDbgProcessorForm& processor = windows.Processor();
    TCustomDbgMapForm& sram = windows.Map(TDbgSlot::SRAMMap);
    EXPECT_FALSE(processor.isVisible()) << "not before the simulation starts";

    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_EQ(Controller().Mode, TController::kSimulating) << window_->MessagePanel().Text().toStdString();
    EXPECT_TRUE(processor.isVisible());
    EXPECT_EQ(processor.geometry().topLeft(), QPoint(30, 40));
    EXPECT_EQ(processor.PC->DisplayCode, 2);
    EXPECT_TRUE(sram.isVisible());
    EXPECT_EQ(sram.geometry().topLeft(), QPoint(50, 60));
    EXPECT_EQ(sram.size(), QSize(310, 210));
    EXPECT_EQ(sram.Map.DataCode, 0);
    EXPECT_FALSE(windows.WorkingRegisters().isVisible());
    EXPECT_FALSE(windows.AllInterrupts().isVisible());

    // Debug > Close hides them; the next Start shows them again.
    window_->Action(C::CloseDebugMenu)->trigger();
    EXPECT_FALSE(processor.isVisible());
    QTest::keyClick(window_, Qt::Key_F9);
    EXPECT_TRUE(processor.isVisible());
    EXPECT_TRUE(sram.isVisible());
}

// The compile gives the processor window the end of the variables as the stack limit: a
// push with SP at the limit stops the run with the stack messages, one above it goes on.
TEST_F(AVROperationsUi, TheCompiledStackLimitStopsAPushAtIt) {
    for (const bool atLimit : {true, false}) {
        SCOPED_TRACE(atLimit);
        app_.reset();
        editor_ = {};
        Open({Vertex(), Field("$00->r16"), Field("r16->SPH"), Field(atLimit ? "$60->r16" : "$61->r16"),
              Field("r16->SPL"), Field("r16->"), Field("NOP", ObjFlag::StopPoint), Label("End"), Jump("End")});
        QTest::keyClick(window_, Qt::Key_F9);
        ASSERT_EQ(Controller().Mode, TController::kSimulating) << window_->MessagePanel().Text().toStdString();
        EXPECT_EQ(Debug().CPU().SPLimit, 0x60u);
        QTest::keyClick(window_, Qt::Key_F9);
        const std::string error = "Stack pointer: 96, less then Stack limit: 96";
        if (atLimit) {
            EXPECT_TRUE(Debug().StoppedByError);
            EXPECT_EQ(Debug().ErrorText, error);
            EXPECT_EQ(CodePage::FromUtf8(window_->MessagePanel().Text().toStdString()), error);
            EXPECT_EQ(Debug().CPU().GetSP(), 0x60);
        } else {
            EXPECT_FALSE(Debug().StoppedByError) << Debug().ErrorText;
            EXPECT_EQ(Here(), (TStatement{Offsets(app_->DB().Page(0))[6], 1}));
            EXPECT_EQ(Debug().CPU().GetSP(), 0x60);
        }
    }
}

// Stepping with every debug window open and redrawn after each step ends where the headless
// simulator ends: the same data space, EEPROM and pin levels.
TEST_F(AVROperationsUi, StepsWithEveryWindowOpenEndAsTheHeadlessSimulator) {
    Settings().setValue(kOutputTypeKey, 1);
    Open({Vertex(), Field("$FF->r16"), Field("r16->DDRB"), Field("$03->r16"), Field("r16->TCCR0"),
          Field("$C2->r16"), Field("r16->ADCSR"), Field("$F0->r16"), Field("r16->PORTC"), Label("Loop"),
          Field("TCNT0->r17"), Field("r17->PORTB"), Field("PINB->r18"), Field("PINC->r19"), Field("ADCL->r20"),
          Jump("Loop")});
    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_EQ(Controller().Mode, TController::kSimulating) << window_->MessagePanel().Text().toStdString();
    // The headless run starts from a data space of zeros.
    TWComponents& chip = app_->Chip().Model;
    std::fill(chip.SRAM.Values.begin(), chip.SRAM.Values.end(), 0);
    Debug().Reset();
    int opened = 0;
    TDbgWindows& windows = app_->DebugWindows();
    for (size_t slot = 0; slot < static_cast<size_t>(TDbgSlot::Count); ++slot)
        for (TCustomDbgForm* window : windows.Windows(static_cast<TDbgSlot>(slot)))
            if (window->MenuItem->isVisible()) {
                window->MenuItem->trigger();
                ++opened;
            }
    EXPECT_GE(opened, 20);
    for (int i = 0; i < 1000; ++i) Debug().TraceInto();
    ASSERT_FALSE(Debug().StoppedByError) << Debug().ErrorText;

    const test::TCommandRun run = test::RunCommandStatus(
        Tool("zentrik-sim") + " --chip ATMega163 --hex '" + (project_ / "main.hex").string() + "' --max-cycles " +
        std::to_string(Debug().CyclesFromStart()) + " --zero-sram --dump-sram 0:" +
        (std::stringstream() << std::hex << chip.SRAM.SRAMSize - 1).str() + " --dump-eeprom 0:" +
        (std::stringstream() << std::hex << chip.EEPROM.Values.size() - 1).str() + " 2>/dev/null");
    ASSERT_EQ(run.Status, 0) << run.Output;
    std::map<std::string, std::string> expected = Values(run.Output);
    EXPECT_EQ(expected["instructions"], std::to_string(Debug().Instructions));
    const auto bytes = [](const std::vector<uint8_t>& values) {
        std::string text;
        for (uint8_t value : values) text += (text.empty() ? "" : " ") + (std::stringstream() << std::hex << (value >> 4) << (value & 15)).str();
        return text;
    };
    EXPECT_EQ(expected["sram"], bytes(chip.SRAM.Values));
    EXPECT_EQ(expected["eeprom"], bytes(chip.EEPROM.Values));
    std::string pins;
    for (const TDbgPin& pin : app_->Family().Peripherals().Pins.Pins) pins += static_cast<char>('0' + pin.Level);
    EXPECT_EQ(expected["pins"], pins);
    EXPECT_NE(pins.find('1'), std::string::npos);
}

TEST_F(AVROperationsUi, TracesAndTheMenusOfEachDebugState) {
    Open(kMain);
    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_EQ(Controller().Mode, TController::kSimulating);
    const std::vector<int> offsets = Offsets(app_->DB().Page(0));
    const int call = offsets[6], after = offsets[7], sub = offsets[11];

    // Trace Into runs one instruction.
    for (int steps = 0; Here().Element != call && steps < 20; ++steps) {
        const uint64_t before = Debug().Instructions;
        QTest::keyClick(window_, Qt::Key_F7);
        EXPECT_EQ(Debug().Instructions, before + 1);
    }
    ASSERT_EQ(Here().Element, call);
    EXPECT_TRUE(Enabled(C::TraceOverDebugMenu));
    // Trace Over runs the call through to the next statement.
    QTest::keyClick(window_, Qt::Key_F8);
    EXPECT_EQ(Here().Element, after);
    EXPECT_EQ(Debug().CPU().Data(18), 0x56);

    QTest::keyClick(window_, Qt::Key_F10);
    EXPECT_EQ(Debug().Instructions, 0u);
    while (Here().Element != call) QTest::keyClick(window_, Qt::Key_F7);
    QTest::keyClick(window_, Qt::Key_F7);
    EXPECT_EQ(Here().Element, sub);
    // Trace Out returns from the subroutine.
    QTest::keyClick(window_, Qt::Key_F6);
    EXPECT_EQ(Here().Element, after);

    struct TState {
        const char* Name;
        std::vector<C> On, Off;
    };
    const TState stopped{"stopped",
                         {C::RunDebugMenu, C::ResetDebugMenu, C::TraceIntoDebugMenu, C::TraceOutDebugMenu,
                          C::TraceOverDebugMenu, C::CloseDebugMenu, C::CloseDebugToolButton},
                         {C::StopDebugMenu, C::StopDebugToolButton}};
    const TState running{"running",
                         {C::StopDebugMenu, C::StopDebugToolButton},
                         {C::RunDebugMenu, C::ResetDebugMenu, C::TraceIntoDebugMenu, C::TraceOverDebugMenu,
                          C::CloseDebugMenu, C::ToggleAlgorithmDataDebugToolButton}};
    const auto check = [this](const TState& state) {
        SCOPED_TRACE(state.Name);
        for (C c : state.On) EXPECT_TRUE(Enabled(c)) << static_cast<int>(c);
        for (C c : state.Off) EXPECT_FALSE(Enabled(c)) << static_cast<int>(c);
    };
    check(stopped);
    // The endless loop runs until a key press stops it.
    bool checked = false;
    QTimer::singleShot(30, window_, [&] {
        check(running);
        checked = true;
        QTest::keyClick(window_, Qt::Key_F2);
    });
    QTest::keyClick(window_, Qt::Key_F9);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Here().Element == offsets[8] || Here().Element == offsets[9]);
    EXPECT_EQ(Controller().Mode, TController::kSimulating);
    check(stopped);
}

// The status bar counts the cycles of a long run at each message pump; the count gives way
// when the run stops.
TEST_F(AVROperationsUi, ALongRunShowsItsCyclesInTheStatusBar) {
    Open({Vertex(), Label("Loop"), Field("NOP"), Jump("Loop")});
    QTest::keyClick(window_, Qt::Key_F9);
    std::string shown;
    uint64_t cycles = 0;
    QTimer::singleShot(30, window_, [&] {
        shown = window_->MessagePanel().Text().toStdString();
        cycles = Debug().CyclesFromStart();
        QTest::keyClick(window_, Qt::Key_F2);
    });
    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_EQ(shown.rfind("Cycles: ", 0), 0u) << shown;
    const uint64_t count = std::stoull(shown.substr(8));
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, cycles);
    EXPECT_NE(shown.find("Time (mcs):"), std::string::npos) << shown;
    EXPECT_EQ(window_->MessagePanel().Text().toStdString(), "");
}

TEST_F(AVROperationsUi, AnErrorStopLeavesOnlyResetAndClose) {
    Open({Vertex(), Field("NOP"), Field("NOP")});
    QTest::keyClick(window_, Qt::Key_F9);
    QTest::keyClick(window_, Qt::Key_F9);
    EXPECT_TRUE(Debug().StoppedByError);
    for (C c : {C::ResetDebugMenu, C::CloseDebugMenu, C::DebugAddDeleteBreakPointsMenu}) EXPECT_TRUE(Enabled(c));
    for (C c : {C::RunDebugMenu, C::StopDebugMenu, C::TraceIntoDebugMenu, C::TraceOverDebugMenu}) EXPECT_FALSE(Enabled(c));
    QTest::keyClick(window_, Qt::Key_F10);
    EXPECT_FALSE(Debug().StoppedByError);
    EXPECT_TRUE(Enabled(C::RunDebugMenu));
}

// Closing the window during a run ends the run and the simulation, not the program.
TEST_F(AVROperationsUi, ACloseDuringARunEndsTheRunAndKeepsTheWindow) {
    Open({Vertex(), Label("Loop"), Field("NOP"), Jump("Loop")});
    QTest::keyClick(window_, Qt::Key_F9);
    QTimer::singleShot(30, window_, [this] { window_->close(); });
    QTest::keyClick(window_, Qt::Key_F9);
    QTest::qWait(50);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(Controller().Mode, TController::kEditing);
    EXPECT_FALSE(app_->Tools().State().DebugLayout);
    EXPECT_EQ(window_->menuBar()->actions().front()->text(), "File");
}

TEST_F(AVROperationsUi, DebugCloseRestoresTheEditingMenus) {
    Open(kMain);
    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_TRUE(app_->Tools().State().DebugLayout);
    window_->Action(C::CloseDebugMenu)->trigger();
    EXPECT_EQ(Controller().Mode, TController::kEditing);
    EXPECT_FALSE(app_->Tools().State().DebugLayout);
    EXPECT_EQ(window_->menuBar()->actions().front()->text(), "File");
    EXPECT_TRUE(Enabled(C::CompileMenu));
}

// A chip the simulator cannot take says why in a box and leaves editing.
TEST_F(AVROperationsUi, AChipTheSimulatorCannotTakeIsShownInABox) {
    Open({Vertex(), Field("NOP")});
    app_->Chip().Components.CPU.SREG.Address = -1;
    QTest::keyClick(window_, Qt::Key_F9);
    EXPECT_EQ(ui_.Errors, std::vector<std::string>{"the chip has no SREG"});
    EXPECT_EQ(Controller().Mode, TController::kEditing);
    EXPECT_FALSE(app_->Tools().State().DebugLayout);
}

TEST_F(AVROperationsUi, InterruptVectorItemsFollowTheChip) {
    Open({Vertex("Top"), Field("NOP")}, {}, "ATMega128");
    // Each item shows its vector's caption and holds the name it enters.
    const auto shown = [this] {
        std::vector<TAlgorithmAVRForm::TVectorItem> items;
        for (QAction* item : window_->InterruptVectorMenu().actions())
            if (item->isVisible())
                items.push_back({item->data().toByteArray().toStdString(), item->text().toStdString()});
        return items;
    };
    EXPECT_EQ(window_->InterruptVectorMenu().actions().size(), 60);
    const std::vector<TAlgorithmAVRForm::TVectorItem> mega = shown();
    EXPECT_EQ(mega, app_->Family().InterruptVectors());
    EXPECT_GE(mega.size(), 30u);
    EXPECT_EQ(mega.front(), (TAlgorithmAVRForm::TVectorItem{"INT0", "External Interrupt Request 0"}));
    app_->Family().SetChipName("AT90S2313");
    const std::vector<TAlgorithmAVRForm::TVectorItem> small = shown();
    EXPECT_EQ(small, app_->Family().InterruptVectors());
    EXPECT_LT(small.size(), mega.size());
    EXPECT_FALSE(small.empty());
    for (const auto& item : small) EXPECT_NE(item.Caption, item.Name);
    app_->Family().SetChipName({});
    EXPECT_TRUE(shown().empty());

    // A click enters the name as a macro, only into an algorithm that may be edited.
    app_->Family().SetChipName("AT90S2313");
    QAction* first = window_->InterruptVectorMenu().actions().front();
    Controller().View = 0;
    first->trigger();
    EXPECT_TRUE(editor_.Entered.empty());
    Controller().View = 1;
    Controller().Mode = TController::kSimulating;
    first->trigger();
    EXPECT_TRUE(editor_.Entered.empty());
    Controller().Mode = TController::kEditing;
    first->trigger();
    EXPECT_EQ(editor_.Entered, std::vector<std::string>{small.front().Name});
}

// The same places on the program's own editor: its cursor, caret, link editing and marks.
TEST_F(AVROperationsUi, ErrorPlaceExecutionPointAndVectorItemsReachTheEditor) {
    realEditor_ = true;
    Open(WithSecond(), {Vertex("Two", 4, 0), SkipTest("r16<r17", "")});
    const auto editor = [this]() -> const TEditor& { return app_->Editor(); };
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    const TCompileErrorPlace& place = app_->Family().Compiler().LastError();
    ASSERT_EQ(place.Page, app_->DB().CurrentPage());
    EXPECT_EQ(window_->Tabs().currentIndex(), 1);
    EXPECT_EQ(static_cast<int>(editor().CursorObject().Offset), place.ObjectOffset);
    EXPECT_TRUE(editor().CursorObject().EditingLink);
    EXPECT_EQ(editor().LineEditor().Caret(), place.Caret);

    app_.reset();
    Open({Vertex(), Field("$12->r16"), Field("NOP", ObjFlag::StopPoint), Label("End"), Jump("End")},
         {Vertex("Two", 4, 0), Field("NOP")});
    window_->Tabs().setCurrentIndex(1);
    ASSERT_EQ(app_->DB().CurrentPage()->TabIndex, 1);
    QTest::keyClick(window_, Qt::Key_F9);
    ASSERT_EQ(Controller().Mode, TController::kSimulating) << window_->MessagePanel().Text().toStdString();
    QTest::keyClick(window_, Qt::Key_F9);
    // The stop point's page comes up with the mark on its object.
    const int stop = Offsets(app_->DB().Page(0))[2];
    EXPECT_EQ(window_->Tabs().currentIndex(), 0);
    EXPECT_EQ(app_->DB().CurrentPage(), app_->DB().Page(0));
    EXPECT_EQ(editor().ExecutionPoint(), stop);
    EXPECT_EQ(static_cast<int>(editor().CursorObject().Offset), stop);
    EXPECT_TRUE(editor().CursorMarks() & MarkBit::ExePoint);
    window_->Action(C::CloseDebugMenu)->trigger();
    EXPECT_EQ(editor().ExecutionPoint(), -1);
    EXPECT_EQ(Controller().Mode, TController::kEditing);

    // A vector item names the vertex under the cursor in macro form.
    app_->Family().SetChipName("AT90S2313");
    QTest::keyClick(window_, Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(editor().CursorObject().Kind, ObjKind::Vertex);
    window_->InterruptVectorMenu().actions().front()->trigger();
    Controller().CommitEdit();
    TEObj first(app_->DB().CurrentPageVar());
    first.Reload();
    EXPECT_EQ(first.Text, app_->Family().InterruptVectors().front().Name);
    EXPECT_TRUE(first.Flags & ObjFlag::Macro);
}

// With the caret inside a vertex's name, a vector item replaces the whole name: nothing is
// spliced into the text being edited, and the program compiles.
TEST_F(AVROperationsUi, AVectorItemNamesTheVertexWholeWhereTheCaretStandsInItsName) {
    realEditor_ = true;
    Open({Vertex("Side0"), Field("$12->r16")}, {}, "AT90S2313");
    const TWPage& view = app_->PageView();
    const int textLeft = 4 * view.CellWidth + view.CellWidth / 4;
    QTest::mouseClick(&window_->PaintBox(), Qt::LeftButton, {},
                      QPoint(textLeft + 2 * view.XWidth + 1, view.CellHeight / 2));
    const TEditor& editor = app_->Editor();
    ASSERT_EQ(editor.CursorObject().Kind, ObjKind::Vertex);
    ASSERT_EQ(editor.LineEditor().Caret(), 3);
    ASSERT_FALSE(editor.LineEditor().ReplaceFirst());
    QAction* int0 = window_->InterruptVectorMenu().actions().front();
    ASSERT_EQ(int0->data().toByteArray(), "INT0");
    ASSERT_TRUE(int0->isEnabled());
    int0->trigger();
    Controller().CommitEdit();

    using TObject = std::tuple<char, std::string, bool>;  // kind, text, macro form
    std::vector<TObject> objects;
    TEObj object(app_->DB().CurrentPageVar());
    object.Reload();
    do objects.emplace_back(object.Kind, object.Text, object.Flags & ObjFlag::Macro);
    while (object.Next());
    EXPECT_EQ(objects, (std::vector<TObject>{{ObjKind::Vertex, "INT0", true}, {ObjKind::Field, "$12->r16", false}}));
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(window_->MessagePanel().Text().toStdString(), "");
    EXPECT_EQ(ui_.Informations.size(), 1u);
}

// Close Project leaves the status bar as a start without a project shows it, also after the
// next key refreshed the menus.
TEST_F(AVROperationsUi, CloseProjectClearsTheStatusBarAsAFreshStart) {
    const auto panels = [this] {
        return std::vector<std::string>{window_->Panel(0).text().toStdString(), window_->Panel(1).text().toStdString(),
                                        window_->Panel(2).text().toStdString(),
                                        window_->MessagePanel().Text().toStdString()};
    };
    Start();
    ASSERT_EQ(app_->DB().CurrentPage(), nullptr);
    QTest::keyClick(window_, Qt::Key_Down);
    const std::vector<std::string> fresh = panels();
    EXPECT_EQ(fresh, std::vector<std::string>(4));

    app_.reset();
    realEditor_ = true;
    Open({Vertex(), Field("bogus")});
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    const std::string error = window_->MessagePanel().Text().toStdString();
    ASSERT_FALSE(error.empty());
    QTest::keyClick(window_, Qt::Key_X);
    // A change clears the message; it is shown again.
    window_->ShowStatusMessage(CodePage::FromUtf8(error));
    EXPECT_EQ(panels(), (std::vector<std::string>{"4", "Modified", "ATMega163", error}));

    ui_.Yes = true;
    ui_.Answer = IUi::TAnswer::No;
    window_->Action(C::CloseProjectMenu)->trigger();
    ASSERT_EQ(Controller().Mode, TController::kNoProject);
    EXPECT_TRUE(ui_.Errors.empty());
    EXPECT_EQ(panels(), fresh);
    QTest::keyClick(window_, Qt::Key_Down);
    EXPECT_EQ(panels(), fresh);
}

TEST_F(AVROperationsUi, ProjectOptionsChooseTheChipAndCancelBringsItBack) {
    Open({Vertex(), Field("NOP")});
    QAction* menu = window_->Action(C::ProjectOptionsMenu);
    ASSERT_TRUE(menu->isEnabled());
    WithOptions(
        [this](TProjectOptionsForm& options) {
            QComboBox& list = options.ChipList();
            EXPECT_TRUE(list.isEnabled());
            EXPECT_EQ(list.currentText(), "ATMega163");
            EXPECT_EQ(options.SpaceLabel(0).text(), "1FFF");
            const int small = list.findText("AT90S2313");
            ASSERT_GE(small, 0);
            emit list.activated(small);
            EXPECT_EQ(app_->Chip().GetChipName(), "AT90S2313");
            EXPECT_EQ(options.SpaceLabel(2).text(), "7F");
            QTest::mouseClick(&options.CancelButton(), Qt::LeftButton);
            EXPECT_FALSE(options.isVisible());
        },
        [menu](TProjectOptionsForm&) { menu->trigger(); });
    EXPECT_EQ(app_->Chip().GetChipName(), "ATMega163");
    EXPECT_FALSE(app_->DB().IsAnyPageChanged());

    // Apply keeps a new choice and marks the project changed; the panel names the chip.
    WithOptions(
        [](TProjectOptionsForm& options) {
            emit options.ChipList().activated(options.ChipList().findText("AT90S2313"));
            QTest::mouseClick(&options.ApplyButton(), Qt::LeftButton);
        },
        [menu](TProjectOptionsForm&) { menu->trigger(); });
    EXPECT_EQ(app_->Chip().GetChipName(), "AT90S2313");
    EXPECT_TRUE(app_->DB().IsAnyPageChanged());
    EXPECT_EQ(window_->Panel(2).text(), "AT90S2313");
}

// The clock box never shows a clock outside 1..20000000: such a key is refused, and Apply
// stores what the box shows.
TEST_F(AVROperationsUi, TheClockBoxRefusesAClockOutsideItsRange) {
    Open({Vertex(), Field("NOP")});
    struct TCase {
        const char* Typed;
        const char* Shown;
    };
    const TCase cases[] = {{"0", "4000000"}, {"00", "4000000"}, {"05", "5"}, {"200000000", "20000000"}, {"8000000", "8000000"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        app_->Chip().Components.CPU.ClockFrequency = 4000000;
        QString shown;
        WithOptions(
            [&](TProjectOptionsForm& options) {
                QLineEdit* edit = options.Clock().findChild<QLineEdit*>();
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
                shown = edit->text();
                QTest::mouseClick(&options.ApplyButton(), Qt::LeftButton);
            },
            [](TProjectOptionsForm& options) { options.ShowCPUPage(); });
        EXPECT_EQ(shown.toStdString(), c.Shown);
        EXPECT_EQ(app_->Chip().Components.CPU.ClockFrequency, shown.toInt());
    }
}

TEST_F(AVROperationsUi, TheOptionsCaptionsFollowTheLanguage) {
    Open({Vertex(), Field("NOP")});
    TProjectOptionsForm& options = app_->AVRWindows().ProjectOptions();
    const auto captions = [&] {
        return std::vector<std::string>{options.CancelButton().text().toStdString(),
                                        options.ApplyButton().text().toStdString(),
                                        options.Pages().tabText(0).toStdString(), options.Lock().text().toStdString(),
                                        options.Wait(false).text().toStdString(), options.Wait(true).text().toStdString()};
    };
    app_->Family().SetLanguage('R');
    EXPECT_EQ(captions(), (std::vector<std::string>{"Отмена", "Применить", "Кристалл", "Блокировка гл. прерывания",
                                                    "после операции записи", "перед операцией записи"}));
    app_->Family().SetLanguage('X');
    EXPECT_EQ(captions().front(), "Отмена");
    app_->Family().SetLanguage('E');
    EXPECT_EQ(captions(), (std::vector<std::string>{"Cancel", "Apply", "Chip", "Lock global interrupt",
                                                    "after write operation", "before write operation"}));
}

TEST_F(AVROperationsUi, ApplyWithoutAChipStaysOpenAndTheListRestsDuringASimulation) {
    Open({Vertex(), Field("NOP")}, {}, "");
    bool stayed = false;
    WithOptions(
        [&](TProjectOptionsForm& options) {
            EXPECT_EQ(options.ChipList().currentIndex(), -1);
            EXPECT_EQ(options.SpaceLabel(0).text(), "");
            QTest::mouseClick(&options.ApplyButton(), Qt::LeftButton);
            stayed = options.isVisible();
        },
        [](TProjectOptionsForm& options) { EXPECT_TRUE(options.ShowChipPage().Cancelled); });
    EXPECT_TRUE(stayed);

    // F9 without a chip: the compile that starts the run asks for one, and it can be chosen.
    WithOptions(
        [](TProjectOptionsForm& options) { EXPECT_TRUE(options.ChipList().isEnabled()); },
        [this](TProjectOptionsForm&) { QTest::keyClick(window_, Qt::Key_F9); });
    EXPECT_EQ(Controller().Mode, TController::kEditing) << "no chip, no run";

    app_->Tools().ShowDebugLayout();
    Controller().Mode = TController::kSimulating;
    WithOptions([](TProjectOptionsForm& options) { EXPECT_FALSE(options.ChipList().isEnabled()); },
                [this](TProjectOptionsForm&) { window_->Action(C::ProjectOptionsMenu)->trigger(); });
    Controller().Mode = TController::kEditing;
    app_->Tools().ShowEditLayout();
}

TEST_F(AVROperationsUi, TheEEPictureShowsTheChosenSequence) {
    Open({Vertex(), Field("NOP")});
    WithOptions(
        [](TProjectOptionsForm& options) {
            options.Pages().setCurrentIndex(2);
            options.Lock().click();
            options.Wait(true).click();
            const QImage expected(QString::fromStdString((DataDirectory() / "BMP" / "EE3.bmp").string()));
            ASSERT_FALSE(expected.isNull());
            const QImage shown = options.Picture().grab().toImage();
            ASSERT_GE(shown.width(), expected.width());
            ASSERT_GE(shown.height(), expected.height());
            int different = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    different += shown.pixelColor(x, y) != expected.pixelColor(x, y);
            EXPECT_EQ(different, 0);
            EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(Qt::white));
        },
        [](TProjectOptionsForm& options) { options.ShowChipPage(); });
}

// The EE macro options are the project's: they live in the desktop file and change the code.
TEST_F(AVROperationsUi, EEOptionsSurviveTheDesktopFileAndChangeTheWriteCode) {
    const test::TTestPage page = {TextHead("EEPROM:", 300), TextLine("Table DB: 1, 2, 3"), Vertex(),
                                  test::Macro("r16->Table")};
    Open(page);
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_EQ(ui_.Informations.size(), 1u) << window_->MessagePanel().Text().toStdString();
    const std::string plain = test::ReadFileBytes(project_ / "main.bin");

    WithOptions(
        [](TProjectOptionsForm& options) {
            options.Lock().click();
            options.Wait(true).click();
            QTest::mouseClick(&options.ApplyButton(), Qt::LeftButton);
        },
        [this](TProjectOptionsForm&) { window_->Action(C::ProjectOptionsMenu)->trigger(); });
    EXPECT_TRUE(app_->DB().IsAnyPageChanged());
    window_->Action(C::SaveAllMenu)->trigger();
    EXPECT_NE(test::ReadFileBytes(project_ / "main.ini").find("[EEMacroOptions]\r\nWaitEEWEBefore=1\r\nLockGlobalInterrupt=1"),
              std::string::npos);

    app_.reset();
    Start();
    EXPECT_TRUE(app_->Family().EEMacroOptions().WaitEEWEBefore);
    EXPECT_TRUE(app_->Family().EEMacroOptions().LockGlobalInterrupt);
    app_->DB().SetChanged(true);
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    const std::string guarded = test::ReadFileBytes(project_ / "main.bin");
    // CLI and SEI around the strobe.
    EXPECT_EQ(guarded.size(), plain.size() + 4);
    EXPECT_NE(guarded.find("\xF8\x94"), std::string::npos);
    EXPECT_EQ(plain.find("\xF8\x94"), std::string::npos);
}

// The hidden Ctrl+Shift+F12 writes the chip file of a description beside it.
TEST_F(AVROperationsUi, GenerateChipWritesTheGeneratorsBytes) {
    Open({Vertex(), Field("NOP")});
    const fs::path work = folder_ / "chips";
    fs::create_directories(work);
    fs::copy_file(fs::path(ZK_DATA_SOURCE_DIR) / "chips" / "AT90S2313.txt", work / "Mine.txt");
    ui_.Chosen = (work / "Mine.txt").string();
    QTest::keyClick(window_, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ui_.Dialogs, std::vector<TFileDialog>{TFileDialog::ChipDescription});
    EXPECT_EQ(ui_.Informations, std::vector<std::string>{"Ok"});
    const test::TCommandRun run = test::RunCommandStatus(Tool("zentrik-chipgen") + " '" + (work / "Mine.txt").string() +
                                                         "' -o '" + (work / "Reference.Chp").string() + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(test::ReadFileBytes(work / "Mine.Chp"), test::ReadFileBytes(work / "Reference.Chp"));

    // A damaged description says why and writes nothing.
    test::WriteFileBytes(work / "Bad.txt", "Program Size: zz\r\n");
    ui_.Chosen = (work / "Bad.txt").string();
    ui_.Informations.clear();
    QTest::keyClick(window_, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ui_.Errors.size(), 1u);
    EXPECT_TRUE(ui_.Informations.empty());
    EXPECT_FALSE(fs::exists(work / "Bad.Chp"));
}

// Setter records of pages older than format 4 are brought to the current layout on opening
// and saved as format 4; a format-4 page stays as it is.
TEST_F(AVROperationsUi, OldSetterRecordsAreUpgradedAndSavedAsFormat4) {
    const auto setter = [](uint16_t page, size_t size) {
        test::TTestObject object{'S', "", 0, "", {}, 0, 0, page, std::vector<uint8_t>(size, 0)};
        object.SetterData[0] = 7;
        return object;
    };
    test::WritePage(project_, "main.alp",
                    {Vertex(), setter(SetterPage::Timer1, 12), setter(SetterPage::TIMSK, 12), setter(SetterPage::USART0, 20)});
    std::string bytes = test::ReadFileBytes(project_ / "main.alp");
    bytes[1] = 3;
    test::WriteFileBytes(project_ / "main.alp", bytes);
    test::WritePage(project_, "second.alg", {Vertex("Two", 4, 0), setter(SetterPage::Timer1, 12)});
    const std::string format4 = test::ReadFileBytes(project_ / "second.alg");
    test::WriteFileBytes(project_ / "main.ini", "[Chip]\r\nType=ATMega128\r\n[Pages]\r\nCount=2\r\nPage1=second.alg\r\n");
    Settings().setValue("General/AutoLoad", QString::fromStdString((project_ / "main.alp").string()));
    Start();

    std::vector<std::vector<uint8_t>> stored;
    TPg* page = app_->DB().Page(0);
    TEObj object(&page);
    object.Reload();
    while (object.Next())
        if (object.Kind == 'S') stored.push_back(object.SetterData);
    ASSERT_EQ(stored.size(), 3u);
    std::vector<uint8_t> timer(42, 0), timsk(42, 0), usart(30, 0);
    timer[0] = timsk[0] = usart[0] = 7;
    timer[11] = timer[12] = timer[13] = 1;
    timsk[20] = timsk[21] = 1;
    EXPECT_EQ(stored, (std::vector<std::vector<uint8_t>>{timer, timsk, usart}));

    app_->DB().SetChanged(true);
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    ASSERT_EQ(ui_.Informations.size(), 1u) << window_->MessagePanel().Text().toStdString();
    EXPECT_EQ(test::ReadFileBytes(project_ / "main.alp")[1], '\x04');
    EXPECT_EQ(test::ReadFileBytes(project_ / "second.alg"), format4);
}

// Alt+S inserts a setter through the setter window; it compiles as the lines its preview
// showed would, the mouse over its box shows its summary, Shift+Enter opens it again and
// undo takes it away.
TEST_F(AVROperationsUi, ASetterInsertedWithItsKeyCompilesItsLines) {
    realEditor_ = true;
    Open({Vertex()});
    struct TObject {
        char Kind;
        int Column, Row;
        uint16_t SetterPage;
        std::vector<uint8_t> SetterData;
    };
    const auto objects = [this] {
        std::vector<TObject> found;
        TPg* page = app_->DB().CurrentPage();
        TEObj object(&page);
        object.Reload();
        do found.push_back({object.Kind, object.Column, object.Row, object.SetterPage, object.SetterData});
        while (object.Next());
        return found;
    };
    ASSERT_EQ(objects().size(), 1u);
    TAVRSetterDialog& dialog = app_->SetterDialog();
    std::vector<std::string> lines;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.Pages().tabBar()->setCurrentIndex(SetterPage::WDT);
        QApplication::processEvents();
        QTest::mouseClick(qobject_cast<QCheckBox*>(dialog.Control("WDECheckBox")), Qt::LeftButton);
        std::istringstream preview(dialog.Preview().text().toStdString());
        for (std::string line; std::getline(preview, line);) lines.push_back(line);
        QTest::mouseClick(&dialog.OkButton(), Qt::LeftButton);
    });
    QTest::keyClick(window_, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(lines, (std::vector<std::string>{"$08->r16", "r16->WDTCR"}));
    const std::vector<TObject> inserted = objects();
    ASSERT_EQ(inserted.size(), 2u);
    const TObject& setter = inserted[1];
    EXPECT_EQ(setter.Kind, 'S');
    EXPECT_EQ(setter.SetterPage, SetterPage::WDT);
    EXPECT_EQ(setter.SetterData, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A new setter on the setter starts from its page and settings.
    bool fromCursor = false;
    QTimer::singleShot(0, &dialog, [&] {
        fromCursor = dialog.Pages().currentIndex() == SetterPage::WDT &&
                     qobject_cast<QCheckBox*>(dialog.Control("WDECheckBox"))->isChecked();
        dialog.reject();
    });
    app_->Controller().Insert(IAlgorithmView::TInsert::Setter);
    EXPECT_TRUE(fromCursor);
    ASSERT_EQ(objects().size(), 2u);

    // The image holds what the statements of the preview compile to.
    app_->Controller().SaveAll();
    const fs::path reference = folder_ / "reference";
    fs::create_directories(reference);
    test::WritePage(reference, "main.alp", {Vertex(), Field(lines[0]), Field(lines[1])});
    for (const fs::path& folder : {project_, reference}) {
        const test::TCommandRun run = test::RunCommandStatus(Tool("zentrik-compile") + " '" +
                                                             (folder / "main.alp").string() + "' --chip ATMega163");
        ASSERT_EQ(run.Status, 0) << run.Output;
    }
    EXPECT_EQ(Images(project_), Images(reference));
    EXPECT_FALSE(Images(project_).empty());

    // The summary under the mouse.
    TPaintBox& box = window_->PaintBox();
    const TP0& buffer = app_->DB().CurrentPage()->Algorithm;
    const int cell = app_->PageView().CellWidth;
    const QPoint at((setter.Column - buffer.ScrollColumn) * cell, (setter.Row - buffer.ScrollRow) * cell + cell / 2);
    QMouseEvent move(QEvent::MouseMove, at, box.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("Enable\r\nPrescaler: "))) << QToolTip::text().toStdString();

    // Shift+Enter opens the setter on its page; Cancel leaves it.
    bool opened = false;
    QTimer::singleShot(0, &dialog, [&] {
        opened = dialog.Pages().currentIndex() == SetterPage::WDT &&
                 qobject_cast<QCheckBox*>(dialog.Control("WDECheckBox"))->isChecked();
        QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
    });
    QTest::keyClick(window_, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(opened);
    EXPECT_EQ(objects().back().SetterData, setter.SetterData);

    // A block of the old USART page reads under the mouse as the compile reads it: as USART0,
    // and so it is stored.
    const auto storedPage = [this](std::optional<uint16_t> rewrite) {
        TPObj r(app_->DB().CurrentPageVar());
        r.Decode();
        while (r.Kind() != 'S' && r.NextObject()) {
        }
        if (rewrite) r.WriteSetterPage(*rewrite);
        return r.SetterPage();
    };
    storedPage(SetterPage::USART);
    QMouseEvent again(QEvent::MouseMove, at, box.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &again);
    EXPECT_EQ(storedPage(std::nullopt), SetterPage::USART0);

    QTest::keyClick(window_, Qt::Key_Backspace, Qt::AltModifier);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0].Kind, 'V');
}

// Ctrl+M and Object > Mirror take a name or link to the other side; on a condition's text
// they take up its link. The item is enabled exactly where the command acts.
TEST_F(AVROperationsUi, MirrorHasItsItemAndKeyWhereItActs) {
    realEditor_ = true;
    Open({Vertex("Top"), Field("NOP"), Condition("r16<r17", "End"), SkipTest("r16<r18", ""), Label("End"),
          Jump("End")});
    const TEditor& editor = app_->Editor();
    QAction* item = window_->Action(C::MirrorMenu);
    const auto sides = [this] {
        Controller().CommitEdit();
        std::vector<int> found;
        TEObj object(app_->DB().CurrentPageVar());
        object.Reload();
        do found.push_back(object.Side);
        while (object.Next());
        return found;
    };
    QTest::keyClick(window_, Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(editor.CursorObject().Kind, ObjKind::Vertex);
    struct TStep {
        char Kind;
        bool Enabled;          // before the key
        bool LinkAfter;        // the condition's link is edited after the key
        std::vector<int> Sides;
    };
    const TStep steps[] = {{ObjKind::Vertex, true, false, {-1, 1, 1, 1, 1, 1}},
                           {ObjKind::Field, false, false, {-1, 1, 1, 1, 1, 1}},
                           {ObjKind::Condition, true, true, {-1, 1, 1, 1, 1, 1}},
                           {ObjKind::Condition, true, true, {-1, 1, 1, -1, 1, 1}},
                           {ObjKind::Label, true, false, {-1, 1, 1, -1, -1, 1}},
                           {ObjKind::Jump, false, false, {-1, 1, 1, -1, -1, 1}}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Kind);
        ASSERT_EQ(editor.CursorObject().Kind, step.Kind);
        EXPECT_EQ(item->isEnabled(), step.Enabled);
        QTest::keyClick(window_, Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(editor.CursorObject().EditingLink, step.LinkAfter);
        // The link of a condition whose last move is horizontal has no other side.
        if (step.Kind == ObjKind::Condition && step.Sides[3] == 1) {
            EXPECT_FALSE(item->isEnabled());
            QTest::keyClick(window_, Qt::Key_M, Qt::ControlModifier);
        } else if (step.Kind == ObjKind::Condition) {
            EXPECT_TRUE(item->isEnabled());
            item->trigger();
        }
        EXPECT_EQ(sides(), step.Sides);
        QTest::keyClick(window_, Qt::Key_Down);
    }
    // Mirror steps merge as typing does: one undo takes them all back. In the data table the
    // item rests.
    QTest::keyClick(window_, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(sides(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    QTest::keyClick(window_, Qt::Key_F12);
    EXPECT_FALSE(item->isEnabled());
    app_->Family().SetLanguage('R');
    EXPECT_EQ(item->text().toStdString(), "Отразить");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
}

// Ctrl+arrows and F4 take the cursor object for themselves when nothing is selected; the page
// never shows it selected, so no later key acts on it as a selection: Home then Delete
// deletes one character, and Ctrl+arrows on another chain move that chain.
TEST_F(AVROperationsUi, TheCursorObjectTakenForOneCommandIsNotLeftSelected) {
    realEditor_ = true;
    Open({Vertex("Top"), Field("NOP"), Vertex("Two", 20, 0), Field("RET")});
    TEditor& editor = app_->Editor();
    const auto objects = [this] {
        Controller().CommitEdit();
        std::vector<std::string> found;
        TEObj object(app_->DB().CurrentPageVar());
        object.Reload();
        do found.push_back(object.Text + " " + std::to_string(object.Column) + "," + std::to_string(object.Row));
        while (object.Next());
        return found;
    };
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Down, Qt::ControlModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
        SCOPED_TRACE(key);
        QTest::keyClick(window_, Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Down);
        ASSERT_EQ(editor.CursorObject().Text, "NOP");
        QTest::keyClick(window_, key, modifiers);
        EXPECT_EQ(editor.Selector().Count(), 0);
        QTest::keyClick(window_, Qt::Key_Home);
        QTest::keyClick(window_, Qt::Key_Delete);
        EXPECT_EQ(objects()[1].substr(0, 3), "OP ");
        QTest::keyClicks(window_, QStringLiteral("N"));
    }
    EXPECT_EQ(objects(), (std::vector<std::string>{"Top 4,1", "NOP 4,2", "Two 20,0", "RET 20,1"}));
    QTest::keyClick(window_, Qt::Key_PageDown);
    ASSERT_EQ(editor.CursorObject().Text, "Two");
    QTest::keyClick(window_, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(objects(), (std::vector<std::string>{"Top 4,1", "NOP 4,2", "Two 21,0", "RET 21,1"}));
}

// A further page that fails to open, with the project's first tab selected, leaves the
// project its chip: Ctrl+F9 compiles for it and the desktop file keeps it.
TEST_F(AVROperationsUi, AFailedOpenOfAFurtherPageKeepsTheProjectsChip) {
    Open({Vertex(), Field("NOP")});
    ASSERT_EQ(window_->Tabs().currentIndex(), 0);
    test::WriteFileBytes(project_ / "damaged.alg", "not a page");
    ui_.Chosen = (project_ / "damaged.alg").string();
    window_->Action(C::OpenMenu)->trigger();
    EXPECT_FALSE(ui_.Errors.empty());
    EXPECT_EQ(app_->DB().PageCount(), 1);
    EXPECT_EQ(app_->Chip().GetChipName(), "ATMega163");
    EXPECT_EQ(window_->Panel(2).text(), "ATMega163");
    TProjectOptionsForm& options = app_->AVRWindows().ProjectOptions();
    bool asked = false;
    QTimer::singleShot(0, &options, [&] {
        asked = options.isVisible();
        if (asked) options.reject();
    });
    QTest::keyClick(window_, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(Images(project_).empty());
    EXPECT_EQ(app_->Chip().GetChipName(), "ATMega163");
    window_->close();
    EXPECT_NE(test::ReadFileBytes(project_ / "main.ini").find("Type=ATMega163\r\n"), std::string::npos);
}

} // namespace
} // namespace zk
