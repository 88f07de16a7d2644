/*
 * Turns the values that follow a "DB:" or "DW:" prefix into bytes in a caller's buffer.
 * ParseDataLine takes the width from the prefix, or from a format keyword after "DB:", and passes
 * the rest to ValuesToBytes. ValuesToBytes stores each expression in little-endian order and each
 * quoted string byte by byte. Store appends one byte at byteCount_ after checking capacity. While
 * the values are read, the expression evaluator may not take string literals, and a guard turns
 * them back on however the reading stops.
 */
#include "DataLine.h"

#include "Expression.h"
#include "MessageIndex.h"
#include "XStr.h"

namespace zk {

namespace {

// Data lines read strings themselves; the evaluator takes literals again afterwards,
// however the line ended.
class TStringsOff {
public:
    // The constructor leaves the flag alone; only the destructor changes it, restoring literals on
    // a return as well as when a message is raised.
    explicit TStringsOff(TExpression& expression) : expression_(expression) {}
    ~TStringsOff() { expression_.SetAllowStrings(true); }
    TStringsOff(const TStringsOff&) = delete;
    TStringsOff& operator=(const TStringsOff&) = delete;

private:
    TExpression& expression_;
};

} // namespace

TDataLine::TDataLine(TXStr& scanner, TExpression& expression) : scanner_(scanner), expression_(expression) {}

bool TDataLine::ParseDataLine(std::span<std::uint8_t> buffer, bool padEven) {
    int width;
    if (scanner_.MatchTextCI("DB:")) width = 1;
    else if (scanner_.MatchTextCI("DW:")) width = 2;
    else return false;
    scanner_.SkipBlanks();
    if (width == 1 && scanner_.MatchFormat()) width = scanner_.FormatSize();
    if (!ValuesToBytes(buffer, width, padEven)) scanner_.RaiseLineMessage(AlgMsg::kDataExpected);
    return true;
}

bool TDataLine::ValuesToBytes(std::span<std::uint8_t> buffer, int width, bool padEven) {
    byteCount_ = 0;
    // A line with nothing after the prefix gives false here, which ParseDataLine turns into the
    // data-expected message.
    if (!scanner_.SkipBlanks()) return false;
    TStringsOff stringsOff(expression_);
    do {
        expression_.SetAllowStrings(false);
        if (expression_.Evaluate()) {
            const auto value = static_cast<std::uint64_t>(expression_.Value());
            // Width 2 and value 0x1234 give 0x34, then 0x12. A negative value is taken as its
            // 64-bit pattern, so -1 gives 0xFF 0xFF, and bytes past the eighth are zero.
            for (int i = 0; i < width; ++i) Store(buffer, static_cast<std::uint8_t>(i < 8 ? value >> (8 * i) : 0));
        } else if (scanner_.Peek() == '"') {
            if (width != 1) scanner_.RaiseLineMessage(AlgMsg::kOneByteFormatExpected);
            scanner_.GetString();
            for (const char c : scanner_.Literal()) Store(buffer, static_cast<std::uint8_t>(c));
        } else {
            return false;
        }
    } while (scanner_.SkipBlanksAndCommas());
    // An odd count such as 3 gets a fourth, zero byte; that byte can also overflow the buffer.
    if (padEven && byteCount_ % 2 != 0) Store(buffer, 0);
    return true;
}

// Checked before the byte is written, the pad byte included.
void TDataLine::Store(std::span<std::uint8_t> buffer, std::uint8_t byte) {
    if (static_cast<size_t>(byteCount_) >= buffer.size()) scanner_.RaiseLineMessage(AlgMsg::kOutOfMemory);
    buffer[byteCount_++] = byte;
}

} // namespace zk
