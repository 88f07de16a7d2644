#include "IntegerEditor.h"

#include "MessageContext.h"
#include "MessageExceptions.h"
#include "Ui.h"
#include "XStr.h"
#include "common/Arithmetic.h"

#include <array>

namespace zk {

namespace {

constexpr int kValueOutOfRange = 11;
constexpr std::array<std::string_view, 5> kRadixWords = {"binary", "octal", "decimal", "hexadecimal", "characters"};
constexpr std::array<std::string_view, 4> kRadixPrefixes = {"#B", "#O", "", "#H"};

} // namespace

std::string_view TrimText(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void TIntegerEditor::Open(uint64_t value, uint8_t displayCode, bool isSigned, bool fixedSign, uint64_t max) {
    Value = WorkValue = value;
    DisplayCode = displayCode > Arithmetic::RadixChar ? Arithmetic::RadixHex : displayCode;
    Signed = isSigned;
    FixedSign = fixedSign;
    Max = max;
    Cancelled = false;
}

bool TIntegerEditor::SignEnabled() const { return !FixedSign && DisplayCode != Arithmetic::RadixChar; }

std::string TIntegerEditor::Text() const {
    return Arithmetic::ValueToText(DisplayCode, Signed && DisplayCode != Arithmetic::RadixChar, Max, WorkValue);
}

std::string TIntegerEditor::Caption() const { return "Edit " + std::string(kRadixWords[DisplayCode]); }

std::string TIntegerEditor::MaxText() const {
    return "( MAX: " + Arithmetic::ValueToText(DisplayCode, Signed && DisplayCode != Arithmetic::RadixChar, Max, Max) + " )";
}

bool TIntegerEditor::Read(std::string_view typed, TXStr& scanner, IUi& ui) {
    const std::string_view text = TrimText(typed);
    if (text.empty()) return true;
    std::string prepared;
    if (DisplayCode == Arithmetic::RadixChar) {
        prepared = "\"" + std::string(text) + "\"";
    } else {
        std::string_view digits = text;
        if (digits[0] == '+' || digits[0] == '-') {
            prepared = digits[0];
            digits.remove_prefix(1);
        }
        prepared += std::string(kRadixPrefixes[DisplayCode]) + std::string(digits);
    }
    int64_t value;
    try {
        value = scanner.TextToValue(prepared);
    } catch (const EMessage&) {
        return false;  // the scanner's message is on show already
    }
    // Two's complement within the range: -1 is Max. Max is at most 2^32 - 1 here, so
    // -(Max + 1) is a valid 64-bit value.
    const auto top = static_cast<int64_t>(Max);
    if (value < -(top + 1) || value > top) {
        Beep();
        ui.ShowError(CurrentMessages().AlgorithmMessages.Messages(kValueOutOfRange));
        return false;
    }
    WorkValue = static_cast<uint64_t>(value < 0 ? top + 1 + value : value);
    return true;
}

bool TIntegerEditor::Increment() {
    if (WorkValue >= Max) return false;
    ++WorkValue;
    return true;
}

bool TIntegerEditor::Decrement() {
    if (WorkValue == 0) return false;
    --WorkValue;
    return true;
}

} // namespace zk
