#include "AlgorithmAVRForm.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/chip/GeneratorChipFiles.h"
#include "zentrik/chip/ProjectOptions.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/Controller.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/OutputType.h"
#include "zentrik/workspace/Ui.h"
#include "zentrik/workspace/Version.h"
#include "common/CodePage.h"
#include "common/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace zk {

TAlgorithmAVRForm::TAlgorithmAVRForm(IUi& ui, TAlgorithmTools& tools, TChip& chip, TDB& db,
                                     TLineClipboard& clipboard, IOutputTypeSettings& outputType)
    : TAlgorithmForm(ui, tools), chip_(chip), db_(db), outputType_(outputType), web_(db.CurrentPageVar()),
      dataTable_(db, scanner_, expression_, chip.Model, clipboard),
      compiler_(chip, db, scanner_, expression_, dataTable_, web_, compilerHost_), setters_(chip),
      debugHost_(*this, db), debug_(chip, debugHost_) {
    AttachSetters(setters_, compiler_, chip_, db_);
    compiler_.SetMonitor(&monitor_);
    // The interrupt-vector items follow every chip load as the setter pages do.
    chip_.SetLoadedHook([this] {
        if (!chip_.GetChipName().empty()) unreadChip_.clear();
        setters_.UpdateForChip();
        monitor_.ChipLoaded(chip_);
        if (programmer_) programmer_->ChipLoaded(chip_);
        windows_->ChipLoaded();
    });
    db_.ObjectHook = [this](TEObj& object) { ConvertObject(object); };
    participants_ = {
        {[this](TIniFile& ini) {
             ini.WriteString("Chip", "Type", chip_.GetChipName().empty() ? unreadChip_ : chip_.GetChipName());
         },
         [this](const TIniFile& ini) { SetChipName(ini.ReadString("Chip", "Type", {})); }},
        {[this](TIniFile& ini) { SaveEEMacroOptions(ini, eeOptions_); },
         [this](const TIniFile& ini) { LoadEEMacroOptions(ini, eeOptions_); }},
        View(TDbgSlot::Processor),
        {[this](TIniFile& ini) { chip_.Components.CPU.SaveToIni(ini); },
         [this](const TIniFile& ini) { chip_.Components.CPU.LoadFromIni(ini); }},
    };
    for (TDbgSlot slot : {TDbgSlot::ProgramMap, TDbgSlot::SRAMMap, TDbgSlot::EEPROMMap, TDbgSlot::IOMap,
                          TDbgSlot::WorkingRegisters, TDbgSlot::Ports, TDbgSlot::Timers, TDbgSlot::ADC,
                          TDbgSlot::EEPROM, TDbgSlot::AllInterrupts, TDbgSlot::ExternalInterrupts,
                          TDbgSlot::Watchdog, TDbgSlot::Pins, TDbgSlot::SRAMWatch, TDbgSlot::EEPROMWatch,
                          TDbgSlot::LabelsWatch, TDbgSlot::Comparator, TDbgSlot::SPI, TDbgSlot::USARTs,
                          TDbgSlot::ProcessTime})
        participants_.push_back(View(slot));
    participants_.push_back({[this](TIniFile& ini) {
                                 if (programmer_) programmer_->SaveCounterToIni(ini);
                             },
                             [this](const TIniFile& ini) {
                                 if (programmer_) programmer_->LoadCounterFromIni(ini);
                             }});
}

void TAlgorithmAVRForm::BindProgrammer(IChipProgrammer* programmer) {
    programmer_ = programmer;
    if (programmer_) programmer_->ChipLoaded(chip_);
}

bool TAlgorithmAVRForm::CanRunWithChip() {
    return programmer_ && programmer_->PortReady() && !chip_.GetChipName().empty() && chip_.ProgrammerMode >= 0;
}

bool TAlgorithmAVRForm::CanRunWithMonitorChip() { return monitorPort_ && CanRunWithChip() && monitor_.HasMonitor(); }

bool TAlgorithmAVRForm::OpenProgrammer() {
    if (!programmer_) return TAlgorithmForm::OpenProgrammer();
    return programmer_->Open(chip_, controller_ && controller_->Mode == TController::kMonitor);
}

void TAlgorithmAVRForm::ResetChip() {
    if (!programmer_) return TAlgorithmForm::ResetChip();
    if (!programmer_->PortReady()) return ui_.ShowError(programmer_->PortReason());
    programmer_->ResetPulse();
}

TAlgorithmAVRForm::TParticipant TAlgorithmAVRForm::View(TDbgSlot slot) {
    return {[this, slot](TIniFile& ini) {
                if (views_)
                    for (TDbgView* view : views_(slot)) view->SaveToIni(ini);
            },
            [this, slot](const TIniFile& ini) {
                if (views_)
                    for (TDbgView* view : views_(slot)) view->LoadFromIni(ini);
            }};
}

std::string TAlgorithmAVRForm::PageVersionText() { return kAvrPageVersionText.data(); }

void TAlgorithmAVRForm::SetLanguage(char letter) {
    TAlgorithmForm::SetLanguage(letter);
    if (letter == 'E') {
        tools_.SetText(TComponent::InterruptVectorsMenu, "Interrupts");
        tools_.SetText(TComponent::TemplatesMenu, "Templates...");
    } else if (letter == 'R') {
        tools_.SetText(TComponent::InterruptVectorsMenu, "Прерывания");
        tools_.SetText(TComponent::TemplatesMenu, "Шаблоны...");
    } else {
        return;
    }
    setters_.SetLanguage(letter);
    if (programmer_) programmer_->SetLanguage(letter);
}

void TAlgorithmAVRForm::SaveProjectIni(TIniFile& ini) {
    for (const TParticipant& participant : participants_) participant.Save(ini);
}

void TAlgorithmAVRForm::LoadProjectIni(const TIniFile& ini) {
    for (const TParticipant& participant : participants_) participant.Load(ini);
}

void TAlgorithmAVRForm::ExecuteCompiler() {
    compiler_.SetOutputType(static_cast<TOutputType>(ReadOutputType(outputType_)));
    compiler_.SetEEMacroOptions(eeOptions_.WaitEEWEBefore, eeOptions_.LockGlobalInterrupt);
    const bool forMonitor = controller_ && controller_->Mode == TController::kMonitor;
    compiler_.Compile(forMonitor);
    if (!forMonitor || monitor_.InactiveStops.empty()) return;
    std::string notice;
    for (const TInactiveStop& stop : monitor_.InactiveStops) notice += (notice.empty() ? "" : "\n") + InactiveStopText(stop);
    ui_.ShowInformation(notice);
}

void TAlgorithmAVRForm::OpenSimulator() {
    try {
        debug_.Start();
    } catch (const std::invalid_argument& error) {
        // A chip the simulator cannot take: the run command shows nothing further.
        ui_.ShowError(error.what());
        throw;
    }
    for (const std::string& message : debug_.BindMessages) ui_.ShowError(message);
}

void TAlgorithmAVRForm::OpenMonitorChip() {
    if (!monitorPort_) return TAlgorithmForm::OpenMonitorChip();
    try {
        session_ = std::make_unique<TOnChipSession>(monitorPort_(chip_), monitor_, debug_, db_, watchLists_,
                                                    programmer_ && programmer_->InvertedSignals(),
                                                    [this] { windows_->ProcessMessages(); });
        debug_.SetOnChip(session_.get());
        debug_.Start();
    } catch (const std::exception& error) {
        // A chip the simulator cannot take, or a port that cannot be claimed.
        debug_.SetOnChip(nullptr);
        session_.reset();
        ui_.ShowError(error.what());
        throw;
    }
    for (const std::string& message : debug_.BindMessages) ui_.ShowError(message);
}

void TAlgorithmAVRForm::CloseSimulator() {
    debug_.Finish();
    debug_.SetOnChip(nullptr);
    session_.reset();
}

bool TAlgorithmAVRForm::CheckChipDefined() {
    if (!chip_.GetChipName().empty()) return true;
    return !windows_->ShowChipPage().Cancelled;
}

void TAlgorithmAVRForm::GenerateChipFile() {
    const auto description = ui_.ChooseFile(TFileDialog::ChipDescription, {});
    if (!description) return;
    try {
        TGeneratorChipFile generator;
        generator.GenerateFile(*description, std::filesystem::path(*description).replace_extension(".Chp"));
    } catch (const std::exception& error) {
        ui_.ShowError(error.what());
        return;
    }
    ui_.ShowInformation("Ok");
}

void TAlgorithmAVRForm::SetChipName(const std::string& name) {
    // A chip that cannot be read is reported by the reader and leaves no chip selected.
    unreadChip_ = chip_.Load(name) ? std::string() : name;
}

std::string TAlgorithmAVRForm::GetChipName() { return chip_.GetChipName(); }

std::vector<TAlgorithmAVRForm::TVectorItem> TAlgorithmAVRForm::InterruptVectors() const {
    std::vector<TVectorItem> items;
    if (chip_.GetChipName().empty()) return items;
    const auto& vectors = chip_.Model.Interrupts;
    const size_t n = std::min(vectors.size(), static_cast<size_t>(TChip::kMaxVectors));
    for (size_t i = 0; i < n; ++i) items.push_back({vectors[i].Name, vectors[i].Caption});
    return items;
}

void TAlgorithmAVRForm::TCompilerHost::ShowErrorObject(const TCompileErrorPlace& place) {
    if (form_.controller_ && place.Page)
        form_.controller_->ShowErrorObject(*place.Page, place.AlgorithmView ? 1 : 0, place.ObjectOffset, place.Caret,
                                           place.LinkError);
    // Only the program's own messages name themselves when raised: a file the system could
    // not read (an included page) would leave its object shown without a word.
    if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage(place.Message);
}

void TAlgorithmAVRForm::TDebugHost::SetDebugState(TDebugState state) {
    // The run's progress gives way when it stops; an error's message replaced it already.
    running_ = state == TDebugState::Running;
    if (state == TDebugState::Stopped && progressShown_)
        if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage("");
    progressShown_ = progressShown_ && running_;
    TAlgorithmTools& tools = form_.tools_;
    switch (state) {
    case TDebugState::Stopped: tools.SetDebugRunning(false, form_.CanTraceOver()); break;
    case TDebugState::Running: tools.SetDebugRunning(true, false); break;
    case TDebugState::Error: tools.DebugResetAndStopPoints(); break;
    case TDebugState::ChipStopped: tools.DebugResetAndRun(); break;
    case TDebugState::LinkDown: tools.DebugResetOnly(); break;
    }
}

void TAlgorithmAVRForm::TDebugHost::ProcessMessages() {
    // An idle pump costs microseconds, a batch of steps about as much: pump by time.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump_ < form_.PumpInterval) return;
    lastPump_ = now;
    // A long run in the simulator shows how far it has come.
    TDebug& debug = form_.debug_;
    if (running_ && !debug.StopRequested && !debug.OnChip())
        if (IStatusSink* sink = CurrentMessages().Sink) {
            sink->ShowStatusMessage(debug.ProgressText());
            progressShown_ = true;
        }
    form_.windows_->ProcessMessages();
}

void TAlgorithmAVRForm::TDebugHost::ShowExecutionPoint(const TStatement& statement, bool error) {
    TController* controller = form_.controller_;
    if (!controller) return;
    TPg* page = statement.Page >= 1 && statement.Page <= db_.PageCount() ? db_.Page(statement.Page - 1) : nullptr;
    if (page)
        controller->ShowExecutionPoint(statement.Element, *page, error);
    else
        controller->Editor().ClearExecutionPoint();
}

} // namespace zk
