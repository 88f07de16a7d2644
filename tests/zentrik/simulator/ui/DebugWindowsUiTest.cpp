// The CPU-side debug windows on a real chip, driven as a user would.
#include "tests/support/TestFiles.h"
#include "tests/zentrik/simulator/ui/DbgWindowsHost.h"
#include "tests/zentrik/simulator/AvrPrograms.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/simulator/ui/CustomDbgMapForm.h"
#include "zentrik/simulator/ui/CustomDbgWatchForm.h"
#include "zentrik/simulator/ui/DbgAllInterruptsForm.h"
#include "zentrik/simulator/ui/DbgProcessorForm.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/simulator/ui/DbgWorkingRegistersForm.h"
#include "zentrik/widgets/IntegerEditorForm.h"
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/workspace/MessageContext.h"
#include "common/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QSpinBox>
#include <QContextMenuEvent>
#include <QWheelEvent>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QImage>

#include <gtest/gtest.h>

namespace zk {
namespace {

// The simulation host until the application starts the simulator itself.
class DebugWindows : public testing::Test, protected test::TDbgWindowsHost {
protected:
    explicit DebugWindows(const std::string& chip = "ATMega128") { Build(chip, false); }

    void Program(std::initializer_list<uint16_t> words) {
        int32_t at = 0;
        for (uint16_t w : words) Chip().Pgm.Words[static_cast<size_t>(at++)] = w;
        Chip().Pgm.Highest = at - 1;
    }
    TDbgCPU& CPU() { return debug_->CPU(); }
};

TEST_F(DebugWindows, ProcessorOpensAtTheFirstStartAfterTheToggleItem) {
    TDbgProcessorForm& p = windows_->Processor();
    // Its menu item before any simulation shows an empty window.
    p.MenuItem->trigger();
    windows_->AllInterrupts().MenuItem->trigger();
    p.hide();
    windows_->AllInterrupts().hide();
    EXPECT_EQ(view_->actions()[2], p.MenuItem);
    EXPECT_EQ(p.MenuItem->text(), QStringLiteral("Procesor"));
    EXPECT_EQ(p.Section, "\\Processor");
    debug_->Start(false);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.windowFlags() & Qt::Tool, Qt::Tool);
    // Values are blue links, grey while the simulation runs.
    const auto blue = [&p] {
        const QImage image = p.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.blue() > 180 && c.red() < 80 && c.green() < 80;
            }
        return count;
    };
    EXPECT_GT(blue(), 0);
    debug_->EnableWindows(false);
    EXPECT_EQ(blue(), 0);
    debug_->EnableWindows(true);
    debug_->Finish();
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.Showed);
}

TEST_F(DebugWindows, SREGBoxesAndTheIBoxAgreeThroughRefresh) {
    TDbgProcessorForm& p = windows_->Processor();
    TDbgAllInterruptsForm& all = windows_->AllInterrupts();
    debug_->Start(false);
    all.show();
    debug_->UpdateWindows();
    EXPECT_FALSE(all.ICheckBox->isChecked());
    p.SREGCheckBoxes[7]->click();
    EXPECT_EQ(CPU().GetSREG(), 0x80);
    EXPECT_TRUE(all.ICheckBox->isChecked());
    p.SREGCheckBoxes[0]->click();
    all.ICheckBox->click();
    EXPECT_EQ(CPU().GetSREG(), 0x01);
    EXPECT_FALSE(p.SREGCheckBoxes[7]->isChecked());
    EXPECT_TRUE(p.SREGCheckBoxes[0]->isChecked());
}

TEST_F(DebugWindows, StackLimitEditedInTheWindowStopsTheNextPush) {
    Program({0x930F, 0x930F, 0x0000});  // PUSH r16, PUSH r16, NOP
    TDbgProcessorForm& p = windows_->Processor();
    debug_->Start(false);
    Edit(*p.SPLimit, QStringLiteral("60"));
    Edit(*p.SP, QStringLiteral("61"));
    EXPECT_EQ(CPU().SPLimit, 0x60u);
    EXPECT_EQ(CPU().GetSP(), 0x61);
    debug_->InstructionStep();
    EXPECT_FALSE(debug_->StoppedByError);
    debug_->UpdateWindows();
    EXPECT_EQ(p.SPLabel->text(), QStringLiteral("0060"));
    debug_->InstructionStep();
    EXPECT_TRUE(debug_->StoppedByError);
    const TMessageContext& m = messages_;
    EXPECT_NE(debug_->ErrorText.find(m.AVRMessages.Messages(103)), std::string::npos) << debug_->ErrorText;
    EXPECT_EQ(debug_->ErrorText.rfind(m.AVRMessages.Messages(102), 0), 0u) << debug_->ErrorText;
}

TEST_F(DebugWindows, RowsAreRebuiltAtEveryBindAndEditWriteBothBits) {
    TDbgAllInterruptsForm& all = windows_->AllInterrupts();
    debug_->Start(false);
    const size_t rows = std::count_if(all.FlagBoxes.begin(), all.FlagBoxes.end(), [](QCheckBox* b) { return b; });
    EXPECT_EQ(rows, Chip().Interrupts.size() - 0);
    debug_->Start(false);
    EXPECT_EQ(std::count_if(all.FlagBoxes.begin(), all.FlagBoxes.end(), [](QCheckBox* b) { return b; }),
              static_cast<long>(rows));
    all.show();
    size_t timer0 = 0;
    while (Chip().Interrupts[timer0].Name != "TOIE0") ++timer0;
    all.FlagBoxes[timer0]->click();
    EXPECT_TRUE(Chip().GetIOBit(Bit("TOV0")));
    EXPECT_FALSE(Chip().GetIOBit(Bit("TOIE0")));
    all.EnableBoxes[timer0]->click();
    EXPECT_TRUE(Chip().GetIOBit(Bit("TOIE0")));
    EXPECT_LT(all.FlagBoxes[timer0]->y(), all.height());
    EXPECT_GE(all.height(), all.FlagBoxes.back() ? all.FlagBoxes.back()->geometry().bottom() : 0);
}

TEST_F(DebugWindows, SettingsKeepTheCodesAndAreByteCompatible) {
    TDbgProcessorForm& p = windows_->Processor();
    p.PC->DisplayCode = 2;
    p.SPLimit->DisplayCode = 0;
    p.move(30, 40);
    TIniFile ini("unused.ini");
    p.SaveToIni(ini);
    EXPECT_EQ(ini.Text(),
              "[\\Processor]\r\nLeft=30\r\nTop=40\r\nShowed=1\r\nWindowMinimized=0\r\n"
              "PC code=2\r\nSP code=3\r\nSP limit code=0\r\n");
    p.PC->DisplayCode = 3;
    ini.WriteInteger("\\Processor", "SP code", 9);
    ini.WriteBool("\\Processor", "Showed", false);
    p.LoadFromIni(ini);
    EXPECT_EQ(p.PC->DisplayCode, 2);
    EXPECT_EQ(p.SP->DisplayCode, 3);
    EXPECT_EQ(p.SPLimit->DisplayCode, 0);
    EXPECT_FALSE(p.Showed);
}

// Red pixels of a text (the value written last) inside Box of Image.
int RedPixels(const QImage& image, const QRect& box) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80) ++count;
        }
    return count;
}

QRect ValueBox(const TIntegerItem& item) { return {item.ValueX, item.Y, item.ValueWidth + 1, item.Height + 1}; }

TEST_F(DebugWindows, WorkingRegistersNameTheRegistersAndEditTheirValues) {
    TDbgWorkingRegistersForm& w = windows_->WorkingRegisters();
    EXPECT_EQ(view_->actions()[3], w.MenuItem);
    Chip().WorkingRegisters.Reset();
    debug_->Start(false);
    ASSERT_TRUE(w.isVisible());
    TIntegerTable& registers = w.Tables.Tables[0];
    TIntegerTable& wide = w.Tables.Tables[1];
    std::vector<std::string> names;
    for (const TIntegerItem& item : wide.Items) names.push_back(item.Name + "/" + std::to_string(item.Max));
    EXPECT_EQ(names, (std::vector<std::string>{"W/65535", "X/65535", "Y/65535", "Z/65535"}));
    EXPECT_EQ(registers.Items[26].Name, "XL");
    EXPECT_EQ(registers.Items[5].Name, "R5");
    // Two columns of sixteen, the captions of a column ending at one x.
    EXPECT_EQ(registers.Items[15].ValueX, registers.Items[0].ValueX);
    EXPECT_GT(registers.Items[16].ValueX, registers.SeparatorX);
    EXPECT_EQ(registers.Items[16].Y, registers.Items[0].Y);
    EXPECT_EQ(wide.Top, registers.Top + registers.Height);
    EXPECT_EQ(w.height(), wide.Top + wide.Height);
    // The title bar has room for "Working Registers" beside its buttons.
    EXPECT_GT(w.width(), w.fontMetrics().horizontalAdvance(w.windowTitle()) + 100);

    // Only values react.
    const TIntegerItem& r5 = registers.Items[5];
    QTest::mouseMove(&w, QPoint(r5.ValueX - r5.NameWidth + 2, r5.Y + 2));
    EXPECT_TRUE(w.toolTip().isEmpty());
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(&w, QPoint(r5.ValueX + 2, r5.Y + 2));
    EXPECT_EQ(w.toolTip(), QStringLiteral("R5 (Hexadecimal)"));
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);

    // Enter writes the register; Cancel keeps it but not the radix.
    const TIntegerItem& r16 = registers.Items[16];
    TIntegerEditorForm& e = windows_->Dialogs().Editor();
    QTimer::singleShot(0, &e, [&e] {
        e.RadioButtons[2]->click();
        e.Edit->clear();
        QTest::keyClicks(e.Edit, QStringLiteral("200"));
        e.EnterButton->click();
    });
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(r16.ValueX + 1, r16.Y + 2));
    EXPECT_EQ(Chip().SRAM.Values[16], 200);
    EXPECT_EQ(registers.Items[16].ValueText, "200");
    QTimer::singleShot(0, &e, [&e] {
        e.Edit->clear();
        QTest::keyClicks(e.Edit, QStringLiteral("7"));
        e.RadioButtons[0]->click();
        e.CancelButton->click();
    });
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(r16.ValueX + 1, r16.Y + 2));
    EXPECT_EQ(Chip().SRAM.Values[16], 200);
    EXPECT_EQ(registers.Items[16].ValueText, "11001000");

    // A radix for all from the menu, until changed per value.
    w.RadixItems[2]->trigger();
    EXPECT_EQ(registers.Items[16].ValueText, "200");
    EXPECT_EQ(wide.Items[0].DisplayCode, 2);
}

TEST_F(DebugWindows, TheValueWrittenLastIsRedWithTheAliasCoveringIt) {
    TDbgWorkingRegistersForm& w = windows_->WorkingRegisters();
    Chip().WorkingRegisters.Reset();
    Program({0xE505, 0x9300, 0x0011, 0x9300, 0x001A, 0x0000});  // LDI r16,0x55; STS 0x11,r16; STS 0x1A,r16
    debug_->Start(false);
    debug_->InstructionStep();
    debug_->InstructionStep();
    debug_->UpdateWindows();
    const TIntegerTable& registers = w.Tables.Tables[0];
    QImage image = w.grab().toImage();
    EXPECT_GT(RedPixels(image, ValueBox(registers.Items[17])), 0);
    for (int r : {16, 18, 1}) EXPECT_EQ(RedPixels(image, ValueBox(registers.Items[r])), 0) << r;

    debug_->InstructionStep();  // XL, inside X
    debug_->UpdateWindows();
    image = w.grab().toImage();
    EXPECT_EQ(RedPixels(image, ValueBox(registers.Items[17])), 0);
    EXPECT_GT(RedPixels(image, ValueBox(registers.Items[26])), 0);
    EXPECT_GT(RedPixels(image, ValueBox(w.Tables.Tables[1].Items[1])), 0);
    EXPECT_EQ(RedPixels(image, ValueBox(w.Tables.Tables[1].Items[2])), 0);

    // Running: every text grey and embossed; a reset shows them again.
    debug_->EnableWindows(false);
    image = w.grab().toImage();
    EXPECT_EQ(RedPixels(image, w.rect()), 0);
    EXPECT_FALSE(w.Tables.Tables[1].Items[1].Enabled);
    debug_->EnableWindows(true);
    debug_->Reset();
    EXPECT_TRUE(w.Tables.Tables[1].Items[1].Enabled);
}

TEST_F(DebugWindows, RadixAndSignFollowTheRegisterNameThroughTheSettings) {
    TDbgWorkingRegistersForm& w = windows_->WorkingRegisters();
    Chip().WorkingRegisters.Reset();
    debug_->Start(false);
    TIntegerItem& xl = w.Tables.Tables[0].Items[26];
    xl.DisplayCode = 2;
    xl.Signed = true;
    debug_->UpdateWindows();
    TIniFile ini("unused.ini");
    w.SaveToIni(ini);
    EXPECT_EQ(ini.ReadString("Working registers table 0", "Caption 26", {}), "XL");
    EXPECT_EQ(ini.ReadInteger("Working registers table 0", "Code 26", 3), 2);
    EXPECT_TRUE(ini.ReadBool("Working registers table 0", "Signed 26", false));
    EXPECT_EQ(ini.ReadInteger("Working registers table 1", "Count", 0), 4);

    xl.DisplayCode = 3;
    xl.Signed = false;
    w.LoadFromIni(ini);
    debug_->Start(false);
    Chip().SRAM.Values[26] = 5;
    debug_->UpdateWindows();
    EXPECT_EQ(w.Tables.Tables[0].Items[26].DisplayCode, 2);
    EXPECT_TRUE(w.Tables.Tables[0].Items[26].Signed);
    EXPECT_EQ(w.Tables.Tables[0].Items[26].ValueText.front(), '+');

    // Another name for R26 starts hexadecimal and unsigned.
    Chip().WorkingRegisters.Declare("Cnt", 26, 1, [](const std::string&) {});
    w.LoadFromIni(ini);
    debug_->Start(false);
    EXPECT_EQ(w.Tables.Tables[0].Items[26].Name, "Cnt");
    EXPECT_EQ(w.Tables.Tables[0].Items[26].DisplayCode, 3);
    EXPECT_FALSE(w.Tables.Tables[0].Items[26].Signed);
}

// Pixels darker than the embossed grey of a disabled window.
int BlackPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 64 && c.green() < 64 && c.blue() < 64) ++count;
        }
    return count;
}

QRect CellBox(const TCustomDbgMapForm& w, int32_t index, const TCustomScreen& screen) {
    const TDbgMap& map = w.Map;
    const int column = index / map.ItemSize % map.CellsPerRow();
    const int row = index / map.ItemSize / map.CellsPerRow() - map.FirstRow;
    const int right = map.CellRight(map.Layout(screen), column, screen);
    return {right - screen.TextWidth(map.CellText(index)), row * screen.Row, screen.TextWidth(map.CellText(index)) + 1,
            screen.TextHeight};
}

TEST_F(DebugWindows, SRAMMapMarksTheByteWrittenLastAndEmbossesWhileRunning) {
    TCustomDbgMapForm& w = windows_->Map(TDbgSlot::SRAMMap);
    EXPECT_EQ(w.Section, "SRAM Map");
    EXPECT_EQ(w.MenuItem->text(), QStringLiteral("Map"));
    Program({0xE505, 0x9300, 0x0105, 0x0000});  // LDI r16,0x55; STS 0x0105,r16
    debug_->Start(false);
    w.show();
    debug_->InstructionStep();
    debug_->InstructionStep();
    debug_->UpdateWindows();
    const TCustomScreen screen = windows_->WorkingRegisters().Screen();
    EXPECT_EQ(w.Map.AddressText(0), "0100");
    EXPECT_EQ(w.Map.LastWritten, 5);
    QImage image = w.PaintBox->grab().toImage();
    EXPECT_GT(RedPixels(image, CellBox(w, 5, screen)), 0);
    EXPECT_EQ(RedPixels(image, CellBox(w, 4, screen)), 0);
    EXPECT_GT(BlackPixels(image), 0);
    EXPECT_TRUE(w.ScrollBar->isVisible());

    debug_->EnableWindows(false);
    image = w.PaintBox->grab().toImage();
    EXPECT_EQ(BlackPixels(image), 0);
    EXPECT_EQ(RedPixels(image, image.rect()), 0);
    // Inert: a click edits nothing.
    const QRect cell = CellBox(w, 5, screen);
    QTest::mouseMove(w.PaintBox, cell.center());
    QTest::mouseClick(w.PaintBox, Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(w.Map.HoverIndex, -1);

    // The wheel moves two rows a notch.
    debug_->EnableWindows(true);
    QWheelEvent down(QPointF(5, 5), w.PaintBox->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.PaintBox, &down);
    EXPECT_EQ(w.Map.FirstRow, 2);
}

TEST_F(DebugWindows, AnIORegisterEditWritesTheByteWithoutItsHook) {
    TCustomDbgMapForm& w = windows_->Map(TDbgSlot::IOMap);
    debug_->Start(false);
    w.resize(w.width(), 600);
    w.show();
    EXPECT_FALSE(w.ScrollBar->isVisible());  // 64 registers fit
    static int writes = 0;
    writes = 0;
    const int32_t io = Chip().IORegisters.PortsOrg;
    Chip().SRAM.WriteActions[static_cast<size_t>(io + 0x18)] = {[](void*, uint8_t) { ++writes; }, nullptr};
    const TCustomScreen screen = windows_->WorkingRegisters().Screen();
    const QRect cell = CellBox(w, 0x18, screen);
    TIntegerEditorForm& e = windows_->Dialogs().Editor();
    std::string name;
    QTest::mouseMove(w.PaintBox, cell.center());
    EXPECT_EQ(w.PaintBox->toolTip(), QStringLiteral("Address: 18"));
    QTimer::singleShot(0, &e, [&e, &name] {
        name = e.GroupBox->title().toStdString();
        e.Edit->clear();
        QTest::keyClicks(e.Edit, QStringLiteral("A5"));
        e.EnterButton->click();
    });
    QTest::mousePress(w.PaintBox, Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(name, "I/O registers Map.  Value by address: 18");
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(io + 0x18)], 0xA5);
    EXPECT_EQ(writes, 0);
}

// The last cell of every row stands beside the scroll bar.
bool RowFits(TCustomDbgMapForm& w) {
    // The layout takes the scroll bar in when it is shown.
    QApplication::sendPostedEvents();
    const TDbgMap& map = w.Map;
    return map.CellRight(map.Layout(w.Screen()), map.CellsPerRow() - 1, w.Screen()) <= w.PaintBox->width();
}

// At its default width a map shows the last cell of every row beside its scroll bar, whatever
// its range and codes; a width the user gave stays.
TEST_F(DebugWindows, MapsAtTheirDefaultWidthShowWholeRows) {
    debug_->Start(false);
    for (TDbgSlot slot : {TDbgSlot::SRAMMap, TDbgSlot::EEPROMMap, TDbgSlot::ProgramMap, TDbgSlot::IOMap}) {
        TCustomDbgMapForm& w = windows_->Map(slot);
        SCOPED_TRACE(w.Section);
        w.show();
        const auto rowFits = [&w] { return RowFits(w); };
        EXPECT_TRUE(w.ScrollBar->isVisible());
        EXPECT_TRUE(rowFits());
        // Signed decimal cells are wider than hexadecimal ones.
        w.SetDataCode(2);
        w.SetSigned(true);
        EXPECT_TRUE(rowFits());
        w.SetSigned(false);
        w.SetDataCode(3);
        w.hide();
    }
    TCustomDbgMapForm& eeprom = windows_->Map(TDbgSlot::EEPROMMap);
    eeprom.resize(eeprom.width() / 2, eeprom.height());
    const int given = eeprom.width();
    debug_->Finish();
    debug_->Start(false);
    eeprom.SetDataCode(0);
    EXPECT_EQ(eeprom.width(), given);
}

// The width a map took to fit decimal cells is no choice of the user's: after a restart the
// map fits hexadecimal cells again. A width the user gave stays across the restart.
TEST_F(DebugWindows, MapsKeepOnlyAGivenWidthAcrossARestart) {
    debug_->Start(false);
    windows_->Map(TDbgSlot::EEPROMMap).SetDataCode(2);
    TCustomDbgMapForm& sram = windows_->Map(TDbgSlot::SRAMMap);
    sram.resize(sram.width() - 40, sram.height());
    const int given = sram.width();
    TIniFile ini(test::FreshTestFolder() / "p.ini");
    for (TDbgSlot slot : {TDbgSlot::SRAMMap, TDbgSlot::EEPROMMap}) windows_->Map(slot).SaveToIni(ini);
    debug_->Finish();

    Clear();
    Build("ATMega128", false);
    for (TDbgSlot slot : {TDbgSlot::SRAMMap, TDbgSlot::EEPROMMap}) windows_->Map(slot).LoadFromIni(ini);
    debug_->Start(false);
    TCustomDbgMapForm& eeprom = windows_->Map(TDbgSlot::EEPROMMap);
    eeprom.show();
    eeprom.SetDataCode(3);
    EXPECT_TRUE(RowFits(eeprom));
    TCustomDbgMapForm& again = windows_->Map(TDbgSlot::SRAMMap);
    again.SetDataCode(2);
    EXPECT_EQ(again.width(), given);
}

TEST_F(DebugWindows, MapsRestoreTheirWindowsButNotSRAMOrEEPROMOnTheChip) {
    bool onChip = true;
    TCustomDbgMapForm& sram = windows_->Map(TDbgSlot::SRAMMap);
    TCustomDbgMapForm& eeprom = windows_->Map(TDbgSlot::EEPROMMap);
    TCustomDbgMapForm& pgm = windows_->Map(TDbgSlot::ProgramMap);
    for (TCustomDbgMapForm* w : {&sram, &eeprom, &pgm}) w->SetShowed(true);
    windows_->SetOnChip([&onChip] { return onChip; });
    debug_->Start(false);
    EXPECT_FALSE(sram.isVisible());
    EXPECT_FALSE(eeprom.isVisible());
    EXPECT_TRUE(pgm.isVisible());
    EXPECT_EQ(pgm.Map.ItemSize, 2);
    EXPECT_EQ(pgm.Map.Size(), Chip().Pgm.ProgramSize * 2);
    debug_->Finish();
    onChip = false;
    sram.SetShowed(true);
    debug_->Start(false);
    EXPECT_TRUE(sram.isVisible());
}

// One-, two- and four-byte variables in SRAM.
class DebugWatches : public DebugWindows {
protected:
    DebugWatches() {
        Chip().SRAM.Names.push_back({"one", 0x100, 1, 1});
        Chip().SRAM.Names.push_back({"two", 0x102, 2, 1});
        Chip().SRAM.Names.push_back({"four", 0x104, 4, 1});
    }
    TCustomDbgWatchForm& SRAM() { return windows_->Watch(TDbgSlot::SRAMWatch); }
    // The place of element Element of watch Item.
    QPoint ElementAt(int item, int element) {
        const TDbgWatchList& list = SRAM().List;
        const TCustomScreen& screen = SRAM().Screen();
        const TDbgWatchItem& w = list.Watches[static_cast<size_t>(item)];
        const int perRow = TDbgWatchList::ElementsPerRow(w.Bytes, w.DisplayCode);
        int row = element / perRow;
        for (int i = 0; i < item; ++i) row += list.WatchRows(list.Watches[static_cast<size_t>(i)]);
        const int right = list.Layout(screen).NameWidth + (element % perRow + 1) * list.CellWidth(w, screen);
        return {right - 2, (row - list.FirstRow) * screen.Row + 3};
    }
    QPoint NameAt(int item) {
        int row = 0;
        for (int i = 0; i < item; ++i) row += SRAM().List.WatchRows(SRAM().List.Watches[static_cast<size_t>(i)]);
        return {SRAM().List.Layout(SRAM().Screen()).NameWidth - 10, row * SRAM().Screen().Row + 3};
    }
};

TEST_F(DebugWatches, AStoreIntoAVariableMarksItsElementRed) {
    TCustomDbgWatchForm& w = SRAM();
    EXPECT_EQ(w.Section, "SRAM Watch");
    EXPECT_EQ(w.MenuItem->text(), QStringLiteral("Watch"));
    Program({0xE505, 0xE0A3, 0xE0B1, 0x930C, 0x0000});  // LDI r16,0x55; LDI XL,3; LDI XH,1; ST X,r16
    debug_->Start(false);
    w.show();
    w.ShowAllWatchesItem->trigger();
    ASSERT_EQ(w.List.Watches.size(), 3u);
    for (int i = 0; i < 4; ++i) debug_->InstructionStep();
    debug_->UpdateWindows();
    EXPECT_EQ(w.List.ElementText(w.List.Watches[1], 0), "5500");
    const QImage image = w.PaintBox->grab().toImage();
    const TCustomScreen& screen = w.Screen();
    const auto box = [&screen](QPoint at) { return QRect(at.x() - 6 * screen.TextWidth("0"), at.y() - 3, 6 * screen.TextWidth("0") + 3, screen.TextHeight); };
    EXPECT_GT(RedPixels(image, box(ElementAt(1, 0))), 0);
    EXPECT_EQ(RedPixels(image, box(ElementAt(0, 0))), 0);
    EXPECT_EQ(RedPixels(image, box(ElementAt(2, 0))), 0);
}

TEST_F(DebugWatches, DoubleClicksEditAValueOrTheSizeOfAWatch) {
    TCustomDbgWatchForm& w = SRAM();
    debug_->Start(false);
    w.show();
    w.ShowAllWatchesItem->trigger();
    QTest::mouseMove(w.PaintBox, ElementAt(2, 0));
    EXPECT_EQ(w.PaintBox->toolTip(), QStringLiteral("Address: 0104\n( Hexadecimal )"));
    TIntegerEditorForm& e = windows_->Dialogs().Editor();
    std::string name;
    QTimer::singleShot(0, &e, [&e, &name] {
        name = e.GroupBox->title().toStdString();
        e.RadioButtons[2]->click();
        e.Edit->clear();
        QTest::keyClicks(e.Edit, QStringLiteral("2147483648"));
        e.EnterButton->click();
    });
    QTest::mouseDClick(w.PaintBox, Qt::LeftButton, {}, ElementAt(2, 0));
    EXPECT_EQ(name, "four");
    EXPECT_EQ(Chip().SRAM.ReadValue(0x104, 4), 0x80000000u);
    EXPECT_EQ(w.List.ElementText(w.List.Watches[2], 0), "2147483648");

    QTest::mouseMove(w.PaintBox, NameAt(1));
    QTimer::singleShot(0, w.EditDialog, [&w] {
        EXPECT_EQ(w.EditDialog->windowTitle(), QStringLiteral("two"));
        w.EditDialog->BytesEdit->setValue(1);
        // No count of 0 shows in the box.
        QLineEdit* count = w.EditDialog->CountEdit->findChild<QLineEdit*>();
        QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(count, QStringLiteral("03"));
        EXPECT_EQ(count->text(), QStringLiteral("3"));
        w.EditDialog->accept();
    });
    QTest::mouseDClick(w.PaintBox, Qt::LeftButton, {}, NameAt(1));
    EXPECT_EQ(w.List.Watches[1].Bytes, 1);
    EXPECT_EQ(w.List.Watches[1].Count, 3);
}

TEST_F(DebugWatches, KeysAndMenuManageTheWatches) {
    TCustomDbgWatchForm& w = SRAM();
    debug_->Start(false);
    w.show();
    QTimer::singleShot(0, w.AddDialog, [&w] {
        EXPECT_FALSE(w.AddDialog->Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        w.AddDialog->List->item(0)->setSelected(true);
        w.AddDialog->List->item(2)->setSelected(true);
        w.AddDialog->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    QTest::keyClick(&w, Qt::Key_Insert);
    ASSERT_EQ(w.List.Watches.size(), 2u);
    EXPECT_EQ(w.List.Watches[1].Name, "four");
    QTimer::singleShot(0, w.AddDialog, [&w] {
        w.AddDialog->List->item(1)->setSelected(true);
        w.AddDialog->reject();
    });
    w.AddWatchesItem->trigger();
    EXPECT_EQ(w.List.Watches.size(), 2u);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), w.PaintBox->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.PaintBox, &menu);
    EXPECT_FALSE(w.DeleteSelectedWatchesItem->isEnabled());
    w.PopupMenu->close();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(w.List.Watches[0].Selected && w.List.Watches[1].Selected);
    QApplication::sendEvent(w.PaintBox, &menu);
    EXPECT_TRUE(w.DeleteSelectedWatchesItem->isEnabled());
    w.PopupMenu->close();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.List.AnySelected());
    QTest::mouseClick(w.PaintBox, Qt::LeftButton, Qt::ControlModifier, NameAt(1));
    QTest::keyClick(&w, Qt::Key_Delete);
    ASSERT_EQ(w.List.Watches.size(), 1u);
    EXPECT_EQ(w.List.Watches[0].Name, "one");
    windows_->ClearSymbols();  // a new project
    EXPECT_TRUE(w.List.Symbols.empty());
}

// Delete deletes what is selected when the key is pressed, whether or not the pop-up menu
// was opened before, and whatever it offered then.
TEST_F(DebugWatches, DeleteActsOnTheSelectionOfTheMoment) {
    TCustomDbgWatchForm& w = SRAM();
    debug_->Start(false);
    w.show();
    w.ShowAllWatchesItem->trigger();
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_Delete);
    EXPECT_TRUE(w.List.Watches.empty()) << "never opened";

    w.ShowAllWatchesItem->trigger();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), w.PaintBox->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.PaintBox, &menu);
    EXPECT_FALSE(w.DeleteSelectedWatchesItem->isEnabled());
    w.PopupMenu->close();
    QTest::mouseClick(w.PaintBox, Qt::LeftButton, Qt::ControlModifier, NameAt(1));
    QTest::keyClick(&w, Qt::Key_Delete, Qt::KeypadModifier);
    ASSERT_EQ(w.List.Watches.size(), 2u) << "opened while nothing was selected";
    EXPECT_EQ(w.List.Watches[1].Name, "four");
}

// After its dialogs the watch window is the active one again, so its keys act at once; the
// pop-up menu names the keys of Insert, Ctrl+A and Delete beside their items.
TEST_F(DebugWatches, TheWatchWindowKeepsTheKeysAfterItsDialogs) {
    TCustomDbgWatchForm& w = SRAM();
    debug_->Start(false);
    main_.show();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTimer::singleShot(0, w.AddDialog, [&w] {
        w.AddDialog->List->item(0)->setSelected(true);
        w.AddDialog->List->item(1)->setSelected(true);
        w.AddDialog->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    QTest::keyClick(&w, Qt::Key_Insert);
    ASSERT_EQ(w.List.Watches.size(), 2u);
    const auto keysGoToTheWatches = [&w] {
        return QTest::qWaitFor([&w] { return QApplication::activeWindow() == &w; }, 1000);
    };
    ASSERT_TRUE(keysGoToTheWatches()) << "added";
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(w.List.Watches[0].Selected && w.List.Watches[1].Selected);

    TIntegerEditorForm& e = windows_->Dialogs().Editor();
    QTimer::singleShot(0, &e, [&e] { e.EnterButton->click(); });
    QTest::mouseDClick(w.PaintBox, Qt::LeftButton, {}, ElementAt(0, 0));
    ASSERT_TRUE(keysGoToTheWatches()) << "a value edited";
    QTimer::singleShot(0, w.EditDialog, [&w] { w.EditDialog->accept(); });
    QTest::mouseDClick(w.PaintBox, Qt::LeftButton, {}, NameAt(1));
    ASSERT_TRUE(keysGoToTheWatches()) << "a size edited";
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Delete);
    EXPECT_TRUE(w.List.Watches.empty());

    const auto keyOf = [](QAction* item) { return item->shortcut().toString(QKeySequence::NativeText); };
    EXPECT_EQ(keyOf(w.AddWatchesItem), QStringLiteral("Ins"));
    EXPECT_EQ(keyOf(w.SelectAllItem), QStringLiteral("Ctrl+A"));
    EXPECT_EQ(keyOf(w.DeleteSelectedWatchesItem), QStringLiteral("Del"));
}

TEST_F(DebugWatches, AVanishedNameIsGoneAfterTheNextStart) {
    TCustomDbgWatchForm& w = SRAM();
    debug_->Start(false);
    w.ShowAllWatches();
    TIniFile ini("unused.ini");
    w.SaveToIni(ini);
    std::vector<TVariableRecord> names(Chip().SRAM.Names.begin(), Chip().SRAM.Names.end());
    names.erase(names.begin() + 1);
    Chip().SRAM.Names.assign(names.begin(), names.end());
    w.LoadFromIni(ini);
    EXPECT_EQ(w.List.Watches.size(), 3u);
    debug_->Start(false);
    ASSERT_EQ(w.List.Watches.size(), 2u);
    EXPECT_EQ(w.List.Watches[1].Name, "four");
}

// The windows read their models when the view is updated: stepping calls no window.
TEST_F(DebugWindows, ViewsGetNoCallPerInstruction) {
    Program({0xE505, 0x9300, 0x0105, 0x9503, 0xCFFE});  // LDI r16,0x55; STS 0x0105,r16; INC r16; RJMP .-4
    debug_->Start(false);
    for (TDbgSlot slot : {TDbgSlot::SRAMMap, TDbgSlot::IOMap}) windows_->Window(slot)->show();
    windows_->Watch(TDbgSlot::SRAMWatch).show();
    windows_->AllInterrupts().show();
    debug_->UpdateWindows();
    const TIntegerItem& r16 = windows_->WorkingRegisters().Tables.Tables[0].Items[16];
    const std::string before = r16.ValueText;
    const int32_t mark = windows_->Map(TDbgSlot::SRAMMap).Map.LastWritten;
    for (int i = 0; i < 1000; ++i) debug_->InstructionStep();
    EXPECT_EQ(r16.ValueText, before);
    EXPECT_EQ(windows_->Map(TDbgSlot::SRAMMap).Map.LastWritten, mark);
    debug_->UpdateWindows();
    EXPECT_NE(r16.ValueText, before);
}

TEST_F(DebugWindows, WindowsAreKeptOnTheScreenWhenShown) {
    const QRect area = main_.screen()->availableGeometry();
    TCustomDbgMapForm& map = windows_->Map(TDbgSlot::SRAMMap);
    debug_->Start(false);
    map.resize(area.width() + 100, 200);
    map.move(-50, area.bottom() + 500);
    map.show();
    EXPECT_EQ(map.width(), area.width() / 2);
    EXPECT_EQ(map.x(), area.left());
    // The whole frame, border included, is on the screen.
    EXPECT_EQ(map.frameGeometry().bottom(), area.bottom());

    // The processor window stays where it was put; a fixed window keeps its size.
    TDbgProcessorForm& p = windows_->Processor();
    const QSize size = p.size();
    TIniFile ini("unused.ini");
    ini.WriteInteger("\\Processor", "Left", -40);
    ini.WriteInteger("\\Processor", "Width", 999);
    p.LoadFromIni(ini);
    p.show();
    EXPECT_EQ(p.geometry().x(), -40);
    EXPECT_EQ(p.size(), size);
}

class DebugWindows103 : public DebugWindows {
protected:
    DebugWindows103() : DebugWindows("ATMega103") {}
};

// INT0 of this chip takes its flag from its pin; a vector named after bits the chip
// lacks gets both messages and still a row.
TEST_F(DebugWindows103, PinSourcedAndUnboundVectorsGetRowsAndMessages) {
    TDbgPeripherals models(loaded_, *debug_);
    windows_->SetPins(&models.Pins);
    std::vector<TInterruptRecord> vectors(Chip().Interrupts.begin(), Chip().Interrupts.end());
    TInterruptRecord lost = vectors.back();
    lost.Name = "NOIE";
    lost.FlagName = "NOIF";
    lost.Caption = "Lost";
    vectors.push_back(lost);
    Chip().Interrupts.assign(vectors.begin(), vectors.end());
    debug_->Start(false);
    EXPECT_EQ(debug_->BindMessages, (std::vector<std::string>{"Can not detect Interrupt Enable of \"Lost\"",
                                                              "Can not detect Interrupt Flag of \"Lost\""}));
    TDbgAllInterruptsForm& all = windows_->AllInterrupts();
    all.show();
    ASSERT_NE(all.FlagBoxes.back(), nullptr);
    all.FlagBoxes.back()->click();  // nothing to write, nothing breaks
    EXPECT_FALSE(all.FlagBoxes.back()->isChecked());

    size_t int0 = 0;
    while (Chip().Interrupts[int0].Name != "INT0") ++int0;
    const int32_t pin = Chip().Interrupts[int0].Pin;
    ASSERT_GE(pin, 0);
    EXPECT_EQ(Chip().Interrupts[int0].FlagBit, -1);
    EXPECT_EQ(all.FlagBoxes[int0]->text(), QString::fromStdString(Chip().Interrupts[int0].Caption));
    all.FlagBoxes[int0]->click();
    EXPECT_EQ(models.Pins.PinLevel(pin), 1);
    models.Pins.SetPinLevel(pin, 0);
    debug_->UpdateWindows();
    EXPECT_FALSE(all.FlagBoxes[int0]->isChecked());
    windows_->SetPins(nullptr);
}

class DebugWindows2313 : public DebugWindows {
protected:
    DebugWindows2313() : DebugWindows("AT90S2313") {}
};

TEST_F(DebugWindows2313, SPEditTouchesSPLOnly) {
    TDbgProcessorForm& p = windows_->Processor();
    debug_->Start(false);
    const int32_t spl = CPU().Binding().SPL;
    ASSERT_GE(spl, 0);
    ASSERT_EQ(CPU().Binding().SPH, -1);
    EXPECT_EQ(p.SP->Max, 255u);
    Chip().SRAM.Values[static_cast<size_t>(spl + 1)] = 0x5A;
    Edit(*p.SP, QStringLiteral("-1"));
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(spl)], 0xFF);
    EXPECT_EQ(Chip().SRAM.Values[static_cast<size_t>(spl + 1)], 0x5A);
    EXPECT_EQ(p.SPLabel->text(), QStringLiteral("FF"));
}

} // namespace
} // namespace zk
