// The debug windows' sections of the project file, in their places among the others.
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/ScriptedUi.h"
#include "tests/zentrik/workspace/StoredOutputType.h"

#include "zentrik/app/AlgorithmAVRForm.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/simulator/ui/CustomDbgMapForm.h"
#include "zentrik/simulator/ui/CustomDbgWatchForm.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/ui/DbgAllInterruptsForm.h"
#include "zentrik/simulator/ui/DbgEEPROMForm.h"
#include "zentrik/simulator/ui/DbgProcessorForm.h"
#include "zentrik/simulator/ui/DbgSPIForm.h"
#include "zentrik/simulator/ui/DbgUSARTForm.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/simulator/ui/DbgWorkingRegistersForm.h"
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/EStr.h"
#include "zentrik/workspace/MessageContext.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

// A simulation host with its peripheral models and every window, as the application holds
// them.
struct TSimulation {
    explicit TSimulation(TChip& chip, TAlgorithmAVRForm& form, IUi& ui) {
        debug = std::make_unique<TDebug>(chip, host);
        models = std::make_unique<TDbgPeripherals>(chip, *debug);
        TDbgFormContext context;
        context.MainWindow = &main;
        windows = std::make_unique<TDbgWindows>(context, *debug, ui, models.get());
        form.SetDebugViews([this](TDbgSlot slot) { return windows->Views(slot); },
                           [this] { windows->ClearSymbols(); });
    }
    ~TSimulation() { windows.reset(); }

    IDebugHost host;
    QWidget main;
    std::unique_ptr<TDebug> debug;
    std::unique_ptr<TDbgPeripherals> models;
    std::unique_ptr<TDbgWindows> windows;
};

TEST(DebugWindowSettings, EverySectionKeepsItsBytesAndReadsBack) {
    TMessageContext messages;
    TMessageScope scope(messages);
    test::TScriptedUi ui;
    TAlgorithmTools tools;
    TCollectedDiagnostics diagnostics;
    TChip chip(&diagnostics);
    TDB db;
    TLineClipboard clipboard;
    test::TStoredOutputType outputType;
    TAlgorithmAVRForm form(ui, tools, chip, db, clipboard, outputType);
    form.SetChipName("ATMega128");
    chip.Model.SRAM.Names.push_back({"count", 0x100, 2, 1});
    chip.Model.WorkingRegisters.Reset();

    std::string written;
    {
        TSimulation s(chip, form, ui);
        s.debug->Start(false);
        TDbgWindows& w = *s.windows;
        // Every window at its own place (the client's, as the file holds it).
        int place = 1;
        for (TDbgSlot slot : {TDbgSlot::Processor, TDbgSlot::WorkingRegisters, TDbgSlot::SRAMMap, TDbgSlot::EEPROMMap,
                              TDbgSlot::ProgramMap, TDbgSlot::IOMap, TDbgSlot::AllInterrupts, TDbgSlot::SRAMWatch,
                              TDbgSlot::EEPROMWatch, TDbgSlot::LabelsWatch, TDbgSlot::Pins, TDbgSlot::Ports,
                              TDbgSlot::Timers, TDbgSlot::ADC, TDbgSlot::ExternalInterrupts, TDbgSlot::Comparator,
                              TDbgSlot::EEPROM, TDbgSlot::Watchdog, TDbgSlot::SPI, TDbgSlot::USARTs, TDbgSlot::ProcessTime})
            for (TCustomDbgForm* window : w.Windows(slot)) {
                const QSize size = window->Resizable ? QSize(300 + place, 200 + place) : window->size();
                window->setGeometry(QRect(QPoint(10 * place, 20 * place), size));
                ++place;
            }
        w.Processor().SPLimit->DisplayCode = 0;
        w.WorkingRegisters().Tables.Tables[0].Items[26].DisplayCode = 2;
        w.WorkingRegisters().Tables.Tables[1].Items[3].Signed = true;
        w.WorkingRegisters().UpdateView();
        w.Map(TDbgSlot::SRAMMap).SetDataCode(0);
        w.Map(TDbgSlot::SRAMMap).SetSigned(true);
        w.Map(TDbgSlot::EEPROMMap).SetItemSize(2);
        w.Map(TDbgSlot::IOMap).SetAddressCode(1);
        w.Map(TDbgSlot::SRAMMap).SetShowed(true);
        w.Watch(TDbgSlot::SRAMWatch).ShowAllWatches();
        w.Watch(TDbgSlot::SRAMWatch).List.Watches[0].DisplayCode = 4;
        w.Watch(TDbgSlot::SRAMWatch).List.ShowAddress = true;
        // Peripheral windows with codes and settings of their own.
        auto& eeprom = static_cast<TDbgEEPROMForm&>(*w.Window(TDbgSlot::EEPROM));
        s.models->EEPROM.SetCyclesForWrite(500);
        eeprom.EEAR->DisplayCode = 2;
        eeprom.WriteCountdown->DisplayCode = 3;
        static_cast<TDbgSPIForm&>(*w.Window(TDbgSlot::SPI)).CurrentBit->DisplayCode = 0;
        static_cast<TDbgUSARTForm&>(*w.Windows(TDbgSlot::USARTs)[1]).UBRR->DisplayCode = 2;
        s.models->ProcessTime.Stopwatches[1] = {.StopEnable = true, .StopCycles = 12345, .ClearAfterStop = true};
        w.Window(TDbgSlot::ProcessTime)->SetShowed(true);
        TIniFile ini(test::FreshTestFolder() / "p.ini");
        form.SaveProjectIni(ini);
        written = ini.Text();
    }
    const std::string fixture = test::ReadFileBytes(std::filesystem::path(ZK_TEST_SOURCE_DIR) / "fixture" / "debug-windows.ini");
    EXPECT_EQ(written, fixture);

    TSimulation again(chip, form, ui);
    TIniFile ini(test::FreshTestFolder() / "p.ini");
    test::WriteFileBytes(ini.FileName(), fixture);
    TIniFile read(ini.FileName());
    form.LoadProjectIni(read);
    TIniFile copy(test::FreshTestFolder() / "q.ini");
    form.SaveProjectIni(copy);
    EXPECT_EQ(copy.Text(), fixture);

    // The program is compiled again after the chip was loaded.
    chip.Model.SRAM.Names.push_back({"count", 0x100, 2, 1});
    chip.Model.WorkingRegisters.Reset();
    again.debug->Start(false);
    EXPECT_TRUE(again.windows->Map(TDbgSlot::SRAMMap).isVisible());
    EXPECT_FALSE(again.windows->AllInterrupts().isVisible());
    EXPECT_EQ(again.windows->Map(TDbgSlot::EEPROMMap).Map.ItemSize, 2);
    EXPECT_EQ(again.windows->WorkingRegisters().Tables.Tables[0].Items[26].DisplayCode, 2);
    EXPECT_TRUE(again.windows->WorkingRegisters().Tables.Tables[1].Items[3].Signed);
    ASSERT_EQ(again.windows->Watch(TDbgSlot::SRAMWatch).List.Watches.size(), 1u);
    EXPECT_EQ(again.windows->Watch(TDbgSlot::SRAMWatch).List.Watches[0].DisplayCode, 4);
    EXPECT_EQ(again.windows->Processor().SPLimit->DisplayCode, 0);
    const auto& eeprom = static_cast<TDbgEEPROMForm&>(*again.windows->Window(TDbgSlot::EEPROM));
    EXPECT_EQ(again.models->EEPROM.CyclesForWrite, 500);
    EXPECT_EQ(eeprom.EEAR->DisplayCode, 2);
    EXPECT_EQ(eeprom.WriteCountdown->DisplayCode, 3);
    EXPECT_EQ(eeprom.CyclesForWrite->DisplayCode, 2);
    EXPECT_EQ(static_cast<TDbgSPIForm&>(*again.windows->Window(TDbgSlot::SPI)).CurrentBit->DisplayCode, 0);
    EXPECT_EQ(static_cast<TDbgUSARTForm&>(*again.windows->Windows(TDbgSlot::USARTs)[1]).UBRR->DisplayCode, 2);
    const TStopwatch& second = again.models->ProcessTime.Stopwatches[1];
    EXPECT_TRUE(second.StopEnable && second.ClearAfterStop);
    EXPECT_EQ(second.StopCycles, 12345);
    EXPECT_TRUE(again.windows->Window(TDbgSlot::ProcessTime)->isVisible());
}

} // namespace
} // namespace zk
