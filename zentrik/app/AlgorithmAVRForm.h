#pragma once
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/AlgorithmForm.h"

#include <functional>
#include <string>
#include <vector>

namespace zk {

class TChip;

// The AVR family: the program title, the chip selection and the project sections of the
// desktop file. Compiling, simulating and the hardware answer as the base until they come.
class TAlgorithmAVRForm : public TAlgorithmForm {
public:
    TAlgorithmAVRForm(IUi& ui, TAlgorithmTools& tools, TChip& chip);

    // "Zentrik for AVR. Version 4.0": the version text written into page files.
    static std::string PageVersionText();

    void SetLanguage(char letter) override;
    void SaveProjectIni(TIniFile& ini) override;
    void LoadProjectIni(const TIniFile& ini) override;
    // Without the port library no chip can be reached.
    bool CanRunWithChip() override { return false; }
    bool CanRunWithMonitorChip() override { return false; }
    std::string GetCompileReport() override { return {}; }
    void SetChipName(const std::string& name) override;
    std::string GetChipName() override;
    std::string GetProgramTitle() override { return "Zentrik for AVR"; }
    // The watch windows forget the old program's symbols.
    void NewProject() override {
        if (clearSymbols_) clearSymbols_();
    }

    // The debug windows, by their controller slot (null where a window does not exist);
    // each writes and reads its sections at its place among the project's sections.
    // ClearSymbols empties the watch windows' symbol lists for a new project.
    void SetDebugViews(std::function<TDbgView*(TDbgSlot)> views, std::function<void()> clearSymbols) {
        views_ = std::move(views);
        clearSymbols_ = std::move(clearSymbols);
    }

    // Names of the chip's interrupt vectors, in table order (at most 60).
    std::vector<std::string> InterruptVectorNames() const;

private:
    // One section owner of the desktop file, called in this order for saving and loading.
    struct TParticipant {
        std::function<void(TIniFile&)> Save;
        std::function<void(const TIniFile&)> Load;
    };
    TParticipant View(TDbgSlot slot);

    std::vector<TParticipant> participants_;
    std::function<TDbgView*(TDbgSlot)> views_;
    std::function<void()> clearSymbols_;
    TChip& chip_;
};

} // namespace zk
