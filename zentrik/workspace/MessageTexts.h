#pragma once
#include "common/CodePage.h"

#include <array>
#include <string>

namespace zk {

// One language's array of message texts, held as 8-bit Windows-1251 strings.
// Sources are UTF-8; the conversion happens once, when the array is built.
template <int N>
class TMessageTexts {
public:
    explicit TMessageTexts(const char* const (&utf8)[N]) {
        for (int i = 0; i < N; ++i) texts_[i] = CodePage::FromUtf8(utf8[i]);
    }
    // An index outside the table reads as an empty slot.
    const std::string& At(int index) const {
        static const std::string empty;
        return index >= 0 && index < N ? texts_[index] : empty;
    }

private:
    std::array<std::string, N> texts_;
};

// The English and the Russian form of a table; 'E' or 'R' picks one, any other
// letter leaves the choice in force.
template <typename Set>
class TLanguageChoice {
public:
    TLanguageChoice(Set english, Set russian) : english_(english), russian_(russian), current_(english) {}

    void Select(char letter) {
        if (letter == 'E' || letter == 'R') {
            current_ = letter == 'E' ? english_ : russian_;
            language_ = letter;
        }
    }
    const Set& Current() const { return current_; }
    char Language() const { return language_; }

private:
    Set english_, russian_, current_;
    char language_ = 'E';
};

} // namespace zk
