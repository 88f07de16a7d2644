#include "XStr.h"

#include "MessageContext.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "common/Arithmetic.h"
#include "common/CodePage.h"
#include "common/DataDir.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zk {

namespace {

struct TFormat {
    const char* Keyword;
    int Size;
};

constexpr TFormat kFormats[] = {
    {"Int8", 1}, {"Int16", 2}, {"Int24", 3}, {"Int32", 4}, {"Byte", 1}, {"Word", 2}, {"DWord", 4},
};

// Digit value of C in Base, or -1.
int DigitValue(char c, int base) {
    static constexpr std::array<std::int8_t, 256> kDigits = [] {
        std::array<std::int8_t, 256> digits{};
        digits.fill(-1);
        for (int c = '0'; c <= '9'; ++c) digits[c] = static_cast<std::int8_t>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) digits[c] = digits[c - 'A' + 'a'] = static_cast<std::int8_t>(c - 'A' + 10);
        return digits;
    }();
    const int digit = kDigits[static_cast<unsigned char>(c)];
    return digit < base ? digit : -1;
}

// Most digits a number may have in Base.
int DigitLimit(int base) {
    switch (base) {
    case 2: return 32;
    case 8: return 11;
    case 16: return 8;
    default: return 11;
    }
}

[[noreturn]] void RaiseAt(ELineMessage error, int column) {
    error.SetColumn(column);
    throw error;
}

std::string TrailingTextMessage() {
    return LanguageText("Unexpected text after the value", "Лишний текст после значения");
}

} // namespace

TXStr::TXStr() : TXStr(DataDirectory()) {}

TXStr::TXStr(std::filesystem::path tableFolder) : decoder_(std::move(tableFolder)) {}

// Several parsers read the same line in turn: it is cut and copied only when it
// changes. The line held has no zero byte, so an equal line has none to cut at.
bool TXStr::SetLine(std::string_view line) {
    if (line != line_) line_.assign(line.substr(0, line.find('\0')));
    return Restart();
}

bool TXStr::Restart() {
    position_ = 0;
    return SkipBlanks();
}

bool TXStr::SkipBlanks() {
    while (IsBlankChar(Peek())) ++position_;
    return !AtEnd();
}

// A comment after the last value ends the list like the end of the line does.
bool TXStr::SkipBlanksAndCommas() {
    while (IsBlankChar(Peek()) || Peek() == ',') ++position_;
    return !AtEnd();
}

bool TXStr::SkipToBlank() {
    while (!AtEnd() && !IsBlankChar(Peek())) ++position_;
    return IsBlankChar(Peek());
}

bool TXStr::SkipName() {
    if (!IsNameStartChar(Peek())) return false;
    while (IsNameChar(Peek())) ++position_;
    return true;
}

std::string TXStr::GetName() {
    const int start = position_;
    while (IsNameChar(Peek())) ++position_;
    return line_.substr(start, position_ - start);
}

std::string TXStr::NameOf(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && IsNameChar(text[n])) ++n;
    return std::string(text.substr(0, n));
}

std::string TXStr::GetWord() {
    const int start = position_;
    while (Peek() != '\0' && !IsBlankChar(Peek())) ++position_;
    return line_.substr(start, position_ - start);
}

bool TXStr::MatchText(std::string_view t) {
    if (t.empty() || Peek() == '\0') return false;
    if (line_.compare(position_, t.size(), t) != 0) return false;
    position_ += static_cast<int>(t.size());
    return true;
}

bool TXStr::MatchTextCI(std::string_view t) {
    if (t.empty() || Peek() == '\0' || static_cast<size_t>(Length() - position_) < t.size()) return false;
    if (!EqualNoCase(std::string_view(line_).substr(static_cast<size_t>(position_), t.size()), t)) return false;
    position_ += static_cast<int>(t.size());
    return true;
}

// A zero byte ends the line for SetLine; it cannot match T either, so the line is not cut.
bool TXStr::BeginsWithCI(std::string_view line, std::string_view t) {
    std::size_t at = 0;
    while (at < line.size() && IsBlankChar(line[at])) ++at;
    return !t.empty() && line.size() - at >= t.size() && EqualNoCase(line.substr(at, t.size()), t);
}

bool TXStr::MatchKeyword(std::string_view t) {
    if (t.empty() || !IsNameChar(t[0]) || !IsNameChar(Peek())) return false;
    int n = 0;
    while (n < static_cast<int>(t.size()) && IsNameChar(t[n])) {
        if (UpCaseChar(Peek(n)) != UpCaseChar(t[n])) return false;
        ++n;
    }
    if (IsNameChar(Peek(n))) return false;
    position_ += n;
    return true;
}

bool TXStr::MatchFormat() {
    for (const TFormat& format : kFormats) {
        if (MatchKeyword(format.Keyword)) {
            formatSize_ = format.Size;
            return true;
        }
    }
    return false;
}

int TXStr::GetFormatSize() {
    if (!SkipBlanks()) return 1;
    if (!MatchFormat()) RaiseLineMessage(AlgMsg::kIntFormatExpected);
    return formatSize_;
}

bool TXStr::GetNumber() {
    number_ = 0;
    int base = 10;
    int prefix = 0;
    if (Peek() == '#') {
        switch (Peek(1)) {
        case 'b': case 'B': base = 2; break;
        case 'o': case 'O': base = 8; break;
        case 'h': case 'H': base = 16; break;
        default:
            ++position_;
            RaiseLineMessage(AlgMsg::kNumberBaseExpected);
        }
        prefix = 2;
    } else if (Peek() == '$') {
        base = 16;
        prefix = 1;
    } else if (DigitValue(Peek(), 10) < 0) {
        return false;
    }
    // The digit limits keep every value far below 2^63.
    const int limit = DigitLimit(base);
    int count = 0;
    std::int64_t value = 0;
    for (int digit; (digit = DigitValue(Peek(prefix + count), base)) >= 0; ++count) {
        if (count == limit) {
            position_ += prefix + count;
            RaiseLineMessage(AlgMsg::kConstantTooLarge);
        }
        value = value * base + digit;
    }
    number_ = value;
    position_ += prefix + count;
    return true;
}

bool TXStr::GetString() {
    if (Peek() != '"') return false;
    const int start = position_ + 1;
    int end = start;
    for (;; ++end) {
        position_ = end;
        if (AtEnd()) RaiseAt(ELineMessage::WithText("\"" + AlgorithmText(AlgMsg::kExpected)), position_);
        if (line_[end] == '"') break;
    }
    literal_ = line_.substr(start, end - start);
    position_ = end + 1;
    if (AtEnd() || Peek() != '(') return true;

    const int nameStart = position_ + 1;
    const size_t close = line_.find(')', nameStart);
    if (close == std::string::npos) {
        position_ = Length();
        RaiseAt(ELineMessage::WithText(")" + AlgorithmText(AlgMsg::kExpected)), position_);
    }
    position_ = nameStart;
    if (static_cast<int>(close) == nameStart) RaiseLineMessage(AlgMsg::kExpected, " (*.dcd)");
    try {
        decoder_.Decode(line_.substr(nameStart, close - nameStart), literal_);
    } catch (EMessage& error) {
        error.SetColumn(position_);
        throw;
    }
    position_ = static_cast<int>(close) + 1;
    return true;
}

std::int64_t TXStr::LiteralValue() const {
    std::uint64_t value = 0;
    for (size_t i = 0; i < literal_.size() && i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(literal_[i])) << (8 * i);
    return static_cast<std::int64_t>(value);
}

std::int64_t TXStr::TextToValue(std::string_view text) {
    if (text.empty()) return 0;
    std::uint64_t sign = 1;
    if (text[0] == '+' || text[0] == '-') {
        if (text[0] == '-') sign = ~std::uint64_t{0};
        text.remove_prefix(1);
    }
    SetLine(text);
    std::uint64_t value;
    if (GetNumber()) value = static_cast<std::uint64_t>(number_) * sign;
    else if (GetString()) value = static_cast<std::uint64_t>(LiteralValue());
    else return 0;
    if (Peek() != '\0') RaiseAt(ELineMessage::WithText(TrailingTextMessage()), position_);
    return static_cast<std::int64_t>(value);
}

// The display text of the value windows, with the leading zeros handled for text
// that is typed or printed: dropped when padding, kept as trailing blanks in decimal.
std::string TXStr::ValueToText(int radix, bool isSigned, bool pad, std::int64_t max, std::int64_t value) {
    const auto code = static_cast<std::uint8_t>(radix < 0 || radix > Arithmetic::RadixChar ? Arithmetic::RadixHex : radix);
    const auto top = static_cast<std::uint64_t>(max);
    std::string text = Arithmetic::ValueToText(code, isSigned, top, static_cast<std::uint64_t>(value));
    if (code == Arithmetic::RadixChar) return text;
    const size_t signWidth = isSigned ? 1 : 0;
    if (pad && text.size() > signWidth) {
        const size_t firstDigit = text.find_first_not_of('0', signWidth);
        if (firstDigit == std::string::npos) {
            text.resize(signWidth);
            if (text.empty()) text = "0";
            else text.back() = '0';
        } else {
            text.erase(signWidth, firstDigit - signWidth);
        }
    }
    if (!pad && code == Arithmetic::RadixDecimal) text.resize(signWidth + Arithmetic::DigitCount(code, top), ' ');
    return text;
}

std::string TXStr::WrapText(std::string_view text, int width) {
    if (width >= 0 && text.size() <= static_cast<size_t>(width)) return std::string(text);
    std::string result;
    int lineLength = 0;
    for (const char c : text) {
        if (c == ' ' && lineLength >= width) {
            result += "\r\n";
            lineLength = 0;
        } else {
            result += c;
            ++lineLength;
        }
    }
    return result;
}

void TXStr::RaiseLineMessage(int index, const std::string& appended) const {
    RaiseAt(ELineMessage(index, appended), position_);
}

std::vector<std::string> FileNameSpellings(const std::string& text) {
    std::vector<std::string> spellings{CodePage::ToUtf8(text)};
    if (spellings.front() != text) spellings.push_back(text);
    return spellings;
}

} // namespace zk
