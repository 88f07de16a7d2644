#pragma once
#include "zentrik/chip/AVRDataTable.h"
#include "zentrik/chip/AVRSetterForm.h"
#include "zentrik/chip/ClicheMacro.h"
#include "zentrik/chip/Compiler.h"
#include "OnChipSession.h"
#include "zentrik/hardware/ChipProgrammer.h"
#include "zentrik/hardware/MonitorChip.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/simulator/RecordWalk.h"
#include "zentrik/workspace/AlgorithmForm.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/Web.h"
#include "zentrik/workspace/XStr.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zk {

class TChip;
class TController;
class TDB;
class IOutputTypeSettings;
struct TLineClipboard;

// The windows the AVR operations open; the main window supplies them.
class IAVRWindows {
public:
    virtual ~IAVRWindows() = default;
    // The compiling window: 0 shows it, 100 closes it.
    virtual void CompilingProgress(int percent) = 0;
    // The project options on their chip page, modal.
    struct TChipChoice {
        bool Changed = false;
        bool Cancelled = true;
    };
    virtual TChipChoice ShowChipPage() = 0;
    // Runs the waiting events, user input included (Stop must reach a run).
    virtual void ProcessMessages() = 0;
    // A chip was loaded or unloaded.
    virtual void ChipLoaded() = 0;
};

// The AVR family: compiling, the simulator and on-chip debugging, the programmer, the chip
// selection and the project sections of the desktop file.
class TAlgorithmAVRForm : public TAlgorithmForm {
public:
    // Clipboard is the line clipboard the data table shares with the other line editors;
    // every compile reads the output type the environment options store.
    TAlgorithmAVRForm(IUi& ui, TAlgorithmTools& tools, TChip& chip, TDB& db, TLineClipboard& clipboard,
                      IOutputTypeSettings& outputType);

    // The controller shows the failing place and the execution point; the windows
    // give the compiling window, the chip page and the message pump.
    void BindController(TController& controller) { controller_ = &controller; }
    void BindWindows(IAVRWindows* windows) { windows_ = windows ? windows : &noWindows_; }
    // The programmer of Run with Chip and Reset Chip; none: no chip can be reached.
    void BindProgrammer(IChipProgrammer* programmer);
    // The port of one on-chip debugging session for the loaded chip: the programmer's port
    // on a real computer, a simulated chip in tests. None: no on-chip debugging.
    using TMonitorPortSource = std::function<std::unique_ptr<IPortIO>(const TChip&)>;
    void BindMonitorPort(TMonitorPortSource source) { monitorPort_ = std::move(source); }

    // "Zentrik for AVR. Version 4.0": the version text written into page files.
    static std::string PageVersionText();

    void SetLanguage(char letter) override;
    void RunSimulator() override { debug_.Run(); }
    void StopSimulator() override { debug_.Stop(); }
    void TraceIntoSimulator() override { debug_.TraceInto(); }
    void TraceOverSimulator() override { debug_.TraceOver(); }
    void TraceOutSimulator() override { debug_.TraceOut(); }
    void GenerateChipFile() override;
    void SaveProjectIni(TIniFile& ini) override;
    void LoadProjectIni(const TIniFile& ini) override;
    void ConvertObject(TEObj& object) override { TAVRSetterForm::UpdateSetterRecord(object); }
    void ExecuteCompiler() override;
    void ResetSimulator() override { debug_.ResetAndShow(); }
    void ResetChip() override;
    // A chip file that allows serial programming, and a parallel port.
    bool CanRunWithChip() override;
    bool OpenProgrammer() override;
    // As Run with Chip, for a chip that has a monitor.
    bool CanRunWithMonitorChip() override;
    std::string GetCompileReport() override { return compiler_.ResultText(); }
    void OpenSimulator() override;
    void CloseSimulator() override;
    // The simulation controller started on the chip through its monitor.
    void OpenMonitorChip() override;
    bool SelectChipType() override { return windows_->ShowChipPage().Changed; }
    void SetChipName(const std::string& name) override;
    std::string GetChipName() override;
    std::string GetProgramTitle() override { return "Zentrik for AVR"; }
    // The watch windows forget the old program's symbols.
    void NewProject() override {
        if (clearSymbols_) clearSymbols_();
    }

    // The debug windows of each controller slot (none where a window does not exist);
    // each writes and reads its sections at its place among the project's sections.
    // ClearSymbols empties the watch windows' symbol lists for a new project.
    void SetDebugViews(std::function<std::vector<TDbgView*>(TDbgSlot)> views, std::function<void()> clearSymbols) {
        views_ = std::move(views);
        clearSymbols_ = std::move(clearSymbols);
    }
    // The SRAM and EEPROM watch lists, whose items the monitor link reads at every stop.
    void SetWatchLists(TOnChipSession::TWatchLists lists) { watchLists_ = std::move(lists); }
    bool CheckChipDefined() override;
    bool CanTraceOver() override { return debug_.PCInAlgorithm(); }

    // The chip's interrupt vectors, in table order (at most 60); none without a chip. An item
    // shows the caption and enters the name.
    struct TVectorItem {
        std::string Name, Caption;
        bool operator==(const TVectorItem&) const = default;
    };
    std::vector<TVectorItem> InterruptVectors() const;

    TEEMacroOptions& EEMacroOptions() { return eeOptions_; }
    TDebug& Debug() { return debug_; }
    // Every peripheral model, bound at each start as the headless simulator binds them.
    TDbgPeripherals& Peripherals() { return peripherals_; }
    TCompiler& Compiler() { return compiler_; }
    TMonitorChip& Monitor() { return monitor_; }
    TAVRSetterForm& Setters() { return setters_; }
    TAVRDataTable& DataTable() { return dataTable_; }
    // The message pump runs at most this often during a run.
    std::chrono::milliseconds PumpInterval{15};

private:
    // One section owner of the desktop file, called in this order for saving and loading.
    struct TParticipant {
        std::function<void(TIniFile&)> Save;
        std::function<void(const TIniFile&)> Load;
    };
    TParticipant View(TDbgSlot slot);

    class TCompilerHost final : public ICompilerHost {
    public:
        explicit TCompilerHost(TAlgorithmAVRForm& form) : form_(form) {}
        void Progress(int percent) override { form_.windows_->CompilingProgress(percent); }
        bool SelectChip() override { return form_.CheckChipDefined(); }
        void ShowErrorObject(const TCompileErrorPlace& place) override;
        // Every build sets the processor window's stack limit; an edit there holds until the next.
        void SetStackLimit(int32_t address) override { form_.debug_.CPU().SPLimit = static_cast<uint32_t>(address); }

    private:
        TAlgorithmAVRForm& form_;
    };

    // The menus follow the run, the execution point goes to the editor.
    class TDebugHost final : public TRecordWalk {
    public:
        TDebugHost(TAlgorithmAVRForm& form, TDB& db) : TRecordWalk(db), form_(form), db_(db) {}
        void SetDebugState(TDebugState state) override;
        void ProcessMessages() override;
        void ShowExecutionPoint(const TStatement& statement, bool error) override;

    private:
        TAlgorithmAVRForm& form_;
        TDB& db_;
        std::chrono::steady_clock::time_point lastPump_{};
        bool running_ = false;
        bool progressShown_ = false;
    };

    class TNoWindows final : public IAVRWindows {
    public:
        void CompilingProgress(int) override {}
        TChipChoice ShowChipPage() override { return {}; }
        void ProcessMessages() override {}
        void ChipLoaded() override {}
    };

    TChip& chip_;
    TDB& db_;
    IOutputTypeSettings& outputType_;
    TNoWindows noWindows_;
    IAVRWindows* windows_ = &noWindows_;
    TController* controller_ = nullptr;
    IChipProgrammer* programmer_ = nullptr;
    TMonitorPortSource monitorPort_;
    TXStr scanner_;
    TExpression expression_{scanner_};
    TWeb web_;
    TAVRDataTable dataTable_;
    TCompilerHost compilerHost_{*this};
    TCompiler compiler_;
    TAVRSetterForm setters_;
    TDebugHost debugHost_;
    TDebug debug_;
    TDbgPeripherals peripherals_{chip_, debug_};
    TMonitorChip monitor_{chip_.Model};
    std::unique_ptr<TOnChipSession> session_;
    TOnChipSession::TWatchLists watchLists_;
    TEEMacroOptions eeOptions_;
    // The project's chip whose file could not be read: the project keeps naming it until
    // another chip is chosen.
    std::string unreadChip_;
    std::vector<TParticipant> participants_;
    std::function<std::vector<TDbgView*>(TDbgSlot)> views_;
    std::function<void()> clearSymbols_;
};

} // namespace zk
