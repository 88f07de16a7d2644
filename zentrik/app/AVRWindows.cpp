#include "AVRWindows.h"

#include "MainWindow.h"
#include "zentrik/workspace/ui/CompilingForm.h"
#include "zentrik/workspace/ui/PaintBox.h"
#include "zentrik/chip/ui/ProjectOptionsForm.h"
#include "common/DataDir.h"

#include <QCoreApplication>

namespace zk {

TAVRWindows::TAVRWindows(TMainWindow& window, TChip& chip, TAlgorithmAVRForm& family)
    : window_(window), family_(family), compiling_(new TCompilingForm(&window, &window.PaintBox())),
      options_(new TProjectOptionsForm(&window, chip, family.EEMacroOptions(), DataDirectory())) {
    family.FollowLanguage([this](char letter) { options_->SetLanguage(letter); });
}

void TAVRWindows::CompilingProgress(int percent) { compiling_->Progress(percent, family_.GetProgramTitle()); }

IAVRWindows::TChipChoice TAVRWindows::ShowChipPage() {
    const TProjectOptionsForm::TResult result = options_->ShowChipPage();
    return {result.Changed, result.Cancelled};
}

void TAVRWindows::ProcessMessages() { QCoreApplication::processEvents(); }

void TAVRWindows::ChipLoaded() { window_.FillInterruptVectors(); }

} // namespace zk
