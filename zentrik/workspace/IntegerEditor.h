#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

class IUi;
class TXStr;

// What the integer editor dialog works on: the value being edited in one radix and sign,
// checked against its largest value. The dialog only shows it and passes the buttons on.
class TIntegerEditor {
public:
    // Starts an edit; a code above 4 is taken as 3.
    void Open(uint64_t value, uint8_t displayCode, bool isSigned, bool fixedSign, uint64_t max);

    uint64_t Value = 0;        // the value the edit started with
    uint64_t WorkValue = 0;    // the value as the last read left it
    uint64_t Max = 255;
    uint8_t DisplayCode = 3;
    bool Signed = false;
    bool FixedSign = true;
    bool Cancelled = false;

    // The Signed box is offered unless the sign is fixed or characters are shown.
    bool SignEnabled() const;
    // The edit text, the caption and the maximum line for the current code and sign.
    std::string Text() const;
    std::string Caption() const;
    std::string MaxText() const;

    // Takes the typed text (trimmed; empty text changes nothing). A negative number counts
    // down from Max + 1; anything outside -(Max + 1)..Max beeps and shows "Value out of
    // range" in an error box. False when the text was not taken: WorkValue stays, and a
    // text the scanner refused has shown the scanner's message already.
    bool Read(std::string_view text, TXStr& scanner, IUi& ui);
    // One up or down within 0..Max; false (the caller beeps) at the end of the range.
    bool Increment();
    bool Decrement();

    // What the caller stores: the old value after Cancel, else the last value read.
    uint64_t Result() const { return Cancelled ? Value : WorkValue; }
};

// Trims blanks, tabs and line ends from both ends.
std::string_view TrimText(std::string_view text);

} // namespace zk
