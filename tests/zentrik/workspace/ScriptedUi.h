#pragma once
#include "zentrik/workspace/Ui.h"

#include <optional>
#include <string>
#include <vector>

namespace zk::test {

// Answers from a script and records every box.
class TScriptedUi : public IUi {
public:
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    TAnswer AskOkNoCancel(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
    std::optional<std::string> ChooseFile(TFileDialog dialog, const std::string&) override {
        Dialogs.push_back(dialog);
        return Chosen;
    }
    std::vector<std::string> Errors, Questions;
    std::vector<TFileDialog> Dialogs;
    TAnswer Answer = TAnswer::Cancel;
    std::optional<std::string> Chosen;
};

} // namespace zk::test
