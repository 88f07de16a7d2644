#pragma once
#include <cstdint>
#include <span>

namespace zk {

class TExpression;
class TXStr;

// Data lines: "DB:" and "DW:" followed by values, turned into little-endian bytes.
class TDataLine {
public:
    TDataLine(TXStr& scanner, TExpression& expression);

    // A line at the scanner position that starts with "DB:" (width 1, or the width of
    // a format keyword after it) or "DW:" (width 2). False when it starts with neither;
    // a data line without values raises text 16. The bytes go to Buffer, whose size is
    // the capacity (text 17 when they do not fit); PadEven adds a zero byte to an odd
    // count (program memory holds words).
    bool ParseDataLine(std::span<std::uint8_t> buffer, bool padEven);

    // Values separated by blanks and commas: expressions stored in Width bytes each, or
    // (width 1 only, else text 26) quoted strings. False when nothing or something
    // other than a value is there.
    bool ValuesToBytes(std::span<std::uint8_t> buffer, int width, bool padEven);

    // Bytes produced by the last line, the pad byte included.
    int ByteCount() const { return byteCount_; }

private:
    void Store(std::span<std::uint8_t> buffer, std::uint8_t byte);

    TXStr& scanner_;
    TExpression& expression_;
    int byteCount_ = 0;
};

} // namespace zk
