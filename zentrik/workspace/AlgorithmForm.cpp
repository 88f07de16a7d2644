#include "AlgorithmForm.h"

#include "AlgorithmTools.h"
#include "MessageContext.h"
#include "Ui.h"

namespace zk {

void TAlgorithmForm::Absent(const std::string& name) { ui_.ShowMessage("Absent \"" + name + "\""); }

void TAlgorithmForm::SetLanguage(char letter) {
    if (letter != 'E' && letter != 'R') return;
    language_ = letter;
    // The tools' texts ask for the port's reason in the messages' language.
    CurrentMessages().SetLanguage(letter);
    tools_.SetLanguage(letter);
    for (const auto& follower : followers_) follower(letter);
}

void TAlgorithmForm::ExecuteCompiler() {
    Absent("ExecuteCompiler");
    throw EAbsentOperation();
}

void TAlgorithmForm::OpenSimulator() {
    Absent("OpenSimulator");
    throw EAbsentOperation();
}

void TAlgorithmForm::CloseSimulator() { ui_.ShowMessage("Absent CloseSimulator"); }

bool TAlgorithmForm::OpenProgrammer() {
    Absent("OpenProgrammer");
    return false;
}

bool TAlgorithmForm::SelectChipType() {
    Absent("SelectChipType");
    return false;
}

std::string TAlgorithmForm::GetChipName() {
    Absent("GetChipName");
    return {};
}

bool TAlgorithmForm::CheckChipDefined() {
    ui_.ShowMessage("CheckChipDefined Absent");
    return false;
}

} // namespace zk
