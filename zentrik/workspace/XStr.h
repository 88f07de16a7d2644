#pragma once
#include "StringDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// Character classes of every name the workspace parses: plain ASCII, no locale. The
// parsers ask at every character, so the classes come from a table.
namespace char_class {
constexpr std::uint8_t kNameStart = 1;
constexpr std::uint8_t kDigit = 2;
constexpr std::array<std::uint8_t, 256> kOf = [] {
    std::array<std::uint8_t, 256> of{};
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = of[c - 'A' + 'a'] = kNameStart;
    of['_'] = kNameStart;
    for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
    return of;
}();
} // namespace char_class

constexpr char UpCaseChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsNameStartChar(char c) {
    return char_class::kOf[static_cast<unsigned char>(c)] & char_class::kNameStart;
}
constexpr bool IsNameChar(char c) { return char_class::kOf[static_cast<unsigned char>(c)] != 0; }
// Blanks between items: the space and the tab.
constexpr bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }
// The same text but for the case of its ASCII letters.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
    return true;
}

// The spellings of a file name written in a page (in Windows-1251): its letters as the file
// system spells them (UTF-8) first, then its bytes as written, as stored projects hold either.
std::vector<std::string> FileNameSpellings(const std::string& text);

// The line scanner shared by everything that parses a line: statements, conditions,
// text blocks, data-table cells, chip descriptions and values typed into dialogs.
// It walks one line (texts are 8-bit Windows-1251) and keeps its Position at an error,
// so the editor can put the caret there; the errors it raises carry that column too.
class TXStr {
public:
    // Character tables are read from the data directory.
    TXStr();
    // Character tables are read from Folder (tests, drivers).
    explicit TXStr(std::filesystem::path tableFolder);

    // --- the line and the position -------------------------------------------------
    // Takes a copy of Line, Position := 0, then SkipBlanks; true when something other
    // than the end or a comment follows.
    bool SetLine(std::string_view line);
    // Back to the start of the same line: Position := 0, then SkipBlanks.
    bool Restart();
    const std::string& Line() const { return line_; }
    int Length() const { return static_cast<int>(line_.size()); }
    int Position() const { return position_; }
    // Moves to Position (kept inside 0..Length); callers put the scanner back with it.
    void SetPosition(int position) { position_ = std::clamp(position, 0, Length()); }
    // The character Ahead places after Position; 0 outside the line. Inline, like the
    // moves: every parser asks for it at every character.
    char Peek(int ahead = 0) const {
        const auto index = static_cast<std::size_t>(static_cast<long>(position_) + ahead);
        return index < line_.size() ? line_[index] : '\0';
    }
    // Moves Count characters on (not past the end).
    void Advance(int count = 1) { SetPosition(position_ + count); }

    // --- classification (none of these raises) ----------------------------------------
    // At the end of the line or at "//" (the rest of the line is a comment).
    bool AtEnd() const { return Peek() == '\0' || (Peek() == '/' && Peek(1) == '/'); }
    // Skips blanks; true when neither the end nor "//" follows.
    bool SkipBlanks();
    // Skips blanks and commas; true when something follows.
    bool SkipBlanksAndCommas();
    // Advances to the next blank, the end or "//"; true when it stopped at a blank.
    bool SkipToBlank();
    // When a name-start character is at Position, moves past the whole name; true then.
    bool SkipName();
    // The name characters from Position (possibly none); Position moves past them.
    std::string GetName();
    // The leading name characters of Text; the scanner is not used.
    static std::string NameOf(std::string_view text);
    // The characters up to the next blank or the end of the line; Position moves past them.
    std::string GetWord();
    // Case-sensitive: true, and Position moves past T, when the line continues with T;
    // false for an empty T.
    bool MatchText(std::string_view t);
    // The same without regard to case.
    bool MatchTextCI(std::string_view t);
    // Whether SetLine(Line) and then MatchTextCI(T) would match, without taking the line.
    static bool BeginsWithCI(std::string_view line, std::string_view t);
    // Whole-name match without regard to case: "Int8" matches "int8 x" but not "Int80".
    bool MatchKeyword(std::string_view t);

    // --- formats, numbers, literals ---------------------------------------------------
    // One of "Int8", "Int16", "Int24", "Int32", "Byte", "Word", "DWord"; FormatSize gets
    // its byte count.
    bool MatchFormat();
    // 1 at the end of the line; otherwise a format keyword must stand here (text 24).
    int GetFormatSize();
    int FormatSize() const { return formatSize_; }

    // A number: decimal, "#b" binary, "#o" octal, "#h" or "$" hexadecimal. False with
    // nothing consumed when no number starts here; raises text 42 for a bad "#" prefix
    // and 43 for too many digits. The value goes to Number.
    bool GetNumber();
    std::int64_t Number() const { return number_; }

    // A double-quoted literal, optionally followed by "(table)" that translates it
    // through a character table. False when no double quote is here. The text goes to
    // Literal.
    bool GetString();
    const std::string& Literal() const { return literal_; }
    // The bytes of Literal as a number, the first byte lowest; bytes past the eighth
    // fall off the top.
    std::int64_t LiteralValue() const;

    // Reads a value typed as text: an optional sign and a number, or a quoted literal
    // (its bytes, the first one lowest). Empty text and text that is neither give 0;
    // anything after the value raises an error. The scanner's line is replaced.
    std::int64_t TextToValue(std::string_view text);

    // Value as text in radix code Radix (0 binary, 1 octal, 2 decimal, 3 hexadecimal,
    // 4 characters; above 4 counts as 3) for a quantity whose largest value is Max.
    // Leading zero digits are dropped when Pad is set; otherwise hexadecimal, octal and
    // binary show them, and decimal replaces each by a trailing blank (left-aligned, of
    // constant width).
    static std::string ValueToText(int radix, bool isSigned, bool pad, std::int64_t max, std::int64_t value);

    // Breaks Text into lines of about Width characters: once a line holds Width
    // characters, the next blank becomes CR LF. Text that fits is returned unchanged.
    static std::string WrapText(std::string_view text, int width);

    // Raises AlgorithmMessages text Index (plus Appended) with the column at Position.
    [[noreturn]] void RaiseLineMessage(int index, const std::string& appended = {}) const;

    TStringDecoder& Decoder() { return decoder_; }

private:
    int formatSize_ = 0;
    TStringDecoder decoder_;
    std::string line_;
    int position_ = 0;
    std::int64_t number_ = 0;
    std::string literal_;
};

} // namespace zk
