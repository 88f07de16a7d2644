#pragma once
#include "AlgorithmAVRForm.h"

namespace zk {

class TChip;
class TCompilingForm;
class TMainWindow;
class TProjectOptionsForm;

// The compiling window, the project options and the message pump of the AVR operations,
// over the main window.
class TAVRWindows final : public IAVRWindows {
public:
    TAVRWindows(TMainWindow& window, TChip& chip, TAlgorithmAVRForm& family);

    void CompilingProgress(int percent) override;
    TChipChoice ShowChipPage() override;
    void ProcessMessages() override;
    void ChipLoaded() override;

    TCompilingForm& Compiling() { return *compiling_; }
    TProjectOptionsForm& ProjectOptions() { return *options_; }

private:
    TMainWindow& window_;
    TAlgorithmAVRForm& family_;
    // Children of the main window, which deletes them.
    TCompilingForm* compiling_;
    TProjectOptionsForm* options_;
};

} // namespace zk
