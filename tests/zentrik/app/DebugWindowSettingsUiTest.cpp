// The debug windows' sections of the project file, in their places among the others.
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/ScriptedUi.h"
#include "tests/zentrik/workspace/StoredOutputType.h"

#include "zentrik/app/AlgorithmAVRForm.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/simulator/ui/CustomDbgMapForm.h"
#include "zentrik/simulator/ui/CustomDbgWatchForm.h"
#include "zentrik/simulator/ui/DbgAllInterruptsForm.h"
#include "zentrik/simulator/ui/DbgProcessorForm.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/simulator/ui/DbgWorkingRegistersForm.h"
#include "zentrik/simulator/ui/IntegerLabel.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/EStr.h"
#include "zentrik/workspace/MessageContext.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

// A simulation host with its windows, as the application holds them.
struct TSimulation {
    explicit TSimulation(TChip& chip, TAlgorithmAVRForm& form, IUi& ui) {
        debug = std::make_unique<TDebug>(chip, host);
        TDbgFormContext context;
        context.MainWindow = &main;
        windows = std::make_unique<TDbgWindows>(context, *debug, ui);
        form.SetDebugViews([this](TDbgSlot slot) { return windows->Views(slot); },
                           [this] { windows->ClearSymbols(); });
    }
    ~TSimulation() { windows.reset(); }

    IDebugHost host;
    QWidget main;
    std::unique_ptr<TDebug> debug;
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
        int place = 1;
        for (TDbgSlot slot : {TDbgSlot::Processor, TDbgSlot::WorkingRegisters, TDbgSlot::SRAMMap, TDbgSlot::EEPROMMap,
                              TDbgSlot::ProgramMap, TDbgSlot::IOMap, TDbgSlot::AllInterrupts, TDbgSlot::SRAMWatch,
                              TDbgSlot::EEPROMWatch, TDbgSlot::LabelsWatch}) {
            TCustomDbgForm* window = w.Window(slot);
            window->move(10 * place, 20 * place);
            if (window->Resizable) window->resize(300 + place, 200 + place);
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
}

} // namespace
} // namespace zk
