#pragma once
#include "MessageTexts.h"

#include <string>

namespace zk {

// The message table of the compiler, chip model, simulator and programmer.
// It starts in English so that no reader ever meets an empty table.
class TAVRMessages {
public:
    static constexpr int kCount = 152;

    TAVRMessages();
    // 'E' or 'R'; any other letter leaves the language in force.
    void SetLanguage(char letter) { choice_.Select(letter); }
    char Language() const { return choice_.Language(); }

    const std::string& Messages(int index) const;

private:
    TLanguageChoice<const TMessageTexts<kCount>*> choice_;
};

} // namespace zk
