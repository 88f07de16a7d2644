#pragma once
#include "zentrik/chip/Chip.h"
#include "zentrik/hardware/Programmer.h"
#include "zentrik/hardware/sim/SimTarget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zk::test {

// The programmer's window as a script: it records what the programmer shows and answers
// its questions.
class TRecordingProgrammerHost final : public IProgrammerHost {
public:
    std::string Caption;
    std::vector<int> Bars;
    std::string PortErrorText;
    std::vector<std::string> Errors;
    std::vector<std::string> Messages;
    std::vector<std::string> Questions;
    bool ConfirmAnswer = true;
    std::function<void()> OnProcessMessages;
    int Closed = 0;

    void SetProgressCaption(const std::string& caption) override { Caption = caption; }
    void SetProgress(int percent) override { Bars.push_back(percent); }
    void SetPortErrorText(const std::string& text) override { PortErrorText = text; }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    bool Confirm(const std::string& question) override {
        Questions.push_back(question);
        return ConfirmAnswer;
    }
    void ProcessMessages() override {
        if (OnProcessMessages) OnProcessMessages();
    }
    void EnableControls(bool) override {}
    void ModelChanged() override {}
    void Close() override { ++Closed; }
};

// A programmer wired to a simulated chip, in virtual time.
struct TProgrammerRig {
    TVirtualClock Clock;
    TChip Chip;
    std::unique_ptr<TSimTarget> Target;
    TLPT Lpt;
    TRecordingProgrammerHost Host;
    TAVRMessages Messages;
    TProgrammer Programmer;

    // Loads the chip file and puts the same chip on the port.
    explicit TProgrammerRig(const std::string& chip, TSimKnobs knobs = {});

    // An image of Words program words and EEPROM bytes, from a seed.
    void SetImage(int32_t words, int32_t eepromBytes, uint32_t seed = 1);
    // Shows the dialog and clicks Start; true when the caller may go on.
    bool Run();
    std::vector<uint16_t> FlashPrefix() const;
};

} // namespace zk::test
