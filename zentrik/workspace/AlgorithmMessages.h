#pragma once
#include "MessageTexts.h"

#include <string>

namespace zk {

// The workspace's message table: files, expressions, scanner, data table, prompts.
// Switching the language only swaps which constant arrays are read.
class TAlgorithmMessages {
public:
    static constexpr int kCount = 61;

    TAlgorithmMessages();  // selects English
    // 'E' or 'R'; any other letter leaves the language in force.
    void SetLanguage(char letter) { choice_.Select(letter); }
    char Language() const { return choice_.Language(); }

    const std::string& Messages(int index) const;
    const std::string& EnableDisable(int index) const;
    const std::string& OperationWords(int index) const;

private:
    struct Set {
        const TMessageTexts<kCount>* messages;
        const TMessageTexts<2>* enableDisable;
        const TMessageTexts<2>* operationWords;
    };
    static TLanguageChoice<Set> MakeChoice();
    TLanguageChoice<Set> choice_ = MakeChoice();
};

} // namespace zk
