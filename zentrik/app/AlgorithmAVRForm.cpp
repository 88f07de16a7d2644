#include "AlgorithmAVRForm.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/Version.h"
#include "common/IniFile.h"

#include <algorithm>

namespace zk {

TAlgorithmAVRForm::TAlgorithmAVRForm(IUi& ui, TAlgorithmTools& tools, TChip& chip)
    : TAlgorithmForm(ui, tools), chip_(chip) {
    participants_ = {
        {[this](TIniFile& ini) { ini.WriteString("Chip", "Type", chip_.GetChipName()); },
         [this](const TIniFile& ini) { SetChipName(ini.ReadString("Chip", "Type", {})); }},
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
}

TAlgorithmAVRForm::TParticipant TAlgorithmAVRForm::View(TDbgSlot slot) {
    return {[this, slot](TIniFile& ini) {
                if (TDbgView* view = views_ ? views_(slot) : nullptr) view->SaveToIni(ini);
            },
            [this, slot](const TIniFile& ini) {
                if (TDbgView* view = views_ ? views_(slot) : nullptr) view->LoadFromIni(ini);
            }};
}

std::string TAlgorithmAVRForm::PageVersionText() { return std::string(kAvrPageVersionPrefix) + VersionText; }

void TAlgorithmAVRForm::SetLanguage(char letter) {
    TAlgorithmForm::SetLanguage(letter);
    if (letter == 'E') {
        tools_.SetText(TComponent::InterruptVectorsMenu, "Interrupts");
        tools_.SetText(TComponent::TemplatesMenu, "Templates...");
    } else if (letter == 'R') {
        tools_.SetText(TComponent::InterruptVectorsMenu, "Прерывания");
        tools_.SetText(TComponent::TemplatesMenu, "Шаблоны...");
    }
}

void TAlgorithmAVRForm::SaveProjectIni(TIniFile& ini) {
    for (const TParticipant& participant : participants_) participant.Save(ini);
}

void TAlgorithmAVRForm::LoadProjectIni(const TIniFile& ini) {
    for (const TParticipant& participant : participants_) participant.Load(ini);
}

void TAlgorithmAVRForm::SetChipName(const std::string& name) {
    // A chip that cannot be read is reported by the reader and the previous one stays.
    chip_.Load(name);
}

std::string TAlgorithmAVRForm::GetChipName() { return chip_.GetChipName(); }

std::vector<std::string> TAlgorithmAVRForm::InterruptVectorNames() const {
    std::vector<std::string> names;
    if (chip_.GetChipName().empty()) return names;
    const auto& vectors = chip_.Model.Interrupts;
    const size_t n = std::min(vectors.size(), static_cast<size_t>(TChip::kMaxVectors));
    for (size_t i = 0; i < n; ++i) names.push_back(vectors[i].Name);
    return names;
}

} // namespace zk
