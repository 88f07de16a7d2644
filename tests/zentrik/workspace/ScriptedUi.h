#pragma once
#include "zentrik/workspace/Ui.h"

#include <deque>
#include <string>
#include <vector>

namespace zk::test {

// Answers from a script and records every box, in order of arrival.
class TScriptedUi : public IUi {
public:
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    TAnswer AskOkNoCancel(const std::string& text) override {
        Questions.push_back(text);
        if (Answers.empty()) return Answer;
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    bool AskOkNo(const std::string& text) override {
        Questions.push_back(text);
        return Ok;
    }
    std::optional<std::string> ChooseFile(TFileDialog dialog, const std::string& start) override {
        Dialogs.push_back(dialog);
        Starts.push_back(start);
        return Chosen;
    }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowInformation(const std::string& text) override { Informations.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        return Yes;
    }
    // As the user who chose PrintFile (empty: a printer) and, were it refused, then cancelled.
    std::optional<std::string> ChoosePrinter(const std::function<bool(const std::string& file)>& mayWrite) override {
        ++PrintDialogs;
        if (!Print || (!PrintFile.empty() && !mayWrite(PrintFile))) return std::nullopt;
        return PrintFile;
    }
    void OpenUrl(const std::string& url) override { Urls.push_back(url); }
    std::string DocumentsFolder() override { return Documents; }

    std::vector<std::string> Errors, Questions, Messages, Informations, Starts, Urls;
    std::string Documents;
    std::vector<TFileDialog> Dialogs;
    // Answers to the save questions: the queue first, then Answer.
    std::deque<TAnswer> Answers;
    TAnswer Answer = TAnswer::Cancel;
    std::optional<std::string> Chosen;
    bool Yes = true;
    // The answer to the OK/No questions.
    bool Ok = true;
    bool Print = true;
    std::string PrintFile;
    int PrintDialogs = 0;
};

} // namespace zk::test
