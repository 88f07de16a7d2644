#pragma once
#include "MessageTexts.h"

#include <string>

namespace zk {

// The message table of the compiler, chip model, simulator and programmer.
// It starts in English so that no reader ever meets an empty table.
class TAVRMessages {
public:
    static constexpr int kCount = 142;

    TAVRMessages();
    // 'E' or 'R'; any other letter leaves the language in force.
    void SetLanguage(char letter);
    char Language() const { return language_; }

    const std::string& Messages(int index) const;

private:
    const TMessageTexts<kCount>* english_ = nullptr;
    const TMessageTexts<kCount>* russian_ = nullptr;
    const TMessageTexts<kCount>* current_ = nullptr;
    char language_ = 'E';
};

} // namespace zk
