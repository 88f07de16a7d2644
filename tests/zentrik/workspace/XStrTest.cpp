/*
 * Exercises TXStr, a line scanner that holds one line and a caret. SetLine loads the text and
 * skips leading blanks. The Get, Skip and Match methods then read numbers, names, keywords,
 * formats and quoted literals from the caret, moving it on success and leaving it in place on
 * failure. Errors are raised as messages that CatchMessage captures with their table, index,
 * column and text, and the caret is left at the reported column. A literal may name a character
 * table file read from the scanner's folder and kept for later uses in the same run. Static
 * helpers turn values into text and wrap long text.
 */
#include "RecordingSink.h"
#include "ScannerTesting.h"
#include "common/CodePage.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;
using scanner_testing::CatchMessage;
using scanner_testing::WriteFileBytes;

// A scanner whose character tables live in a fresh folder of the test's own.
class XStrTest : public testing::Test {
protected:
    // Each fixture instance gets its own folder, so table files written by one test do not reach
    // another. folder_ is declared before scanner_ so it is initialised before the scanner is
    // built from it.
    fs::path folder_ = scanner_testing::FreshTestFolder();
    TXStr scanner_{folder_};
};

// --- numbers ----------------------------------------------------------------------------

struct TNumberCase {
    const char* Line;
    std::int64_t Value;
    int End;
};

// The prefixes #b, #o and #h in either case, and $, pick bases 2, 8, 16 and 16; without a prefix
// the number is decimal. Reading stops at the first character that is not a digit of the base. So
// "#b102" reads "10" = 2 and leaves the caret on the "2" at column 4, and "5+3" stops at the "+".
TEST_F(XStrTest, NumbersInEveryNotation) {
    const std::string ones32(32, '1');
    const std::vector<TNumberCase> cases = {
        {"#b101", 5, 5},
        {"#B101", 5, 5},
        {"#o17", 15, 4},
        {"#O17", 15, 4},
        {"#hff", 255, 4},
        {"#HFF", 255, 4},
        {"$FF", 255, 3},
        {"$ff", 255, 3},
        {"0012", 12, 4},
        {"7", 7, 1},
        {"99999999999", 99999999999, 11},
        {"$FFFFFFFF", 0xFFFFFFFF, 9},
        {"#o77777777777", 077777777777, 13},
        {"#h", 0, 2},  // a prefix without digits reads 0
        {"$", 0, 1},
        {"12ab", 12, 2},
        {"#b102", 2, 4},
        {"$1g", 1, 2},
        {"5+3", 5, 1},
    };
    for (const TNumberCase& c : cases) {
        scanner_.SetLine(c.Line);
        ASSERT_TRUE(scanner_.GetNumber()) << c.Line;
        EXPECT_EQ(scanner_.Number(), c.Value) << c.Line;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line;
    }
    // Thirty-two binary ones make 2^32 - 1, the widest binary value accepted; a 33rd digit is an
    // error, as the next test shows.
    scanner_.SetLine("#b" + ones32);
    ASSERT_TRUE(scanner_.GetNumber());
    EXPECT_EQ(scanner_.Number(), 0xFFFFFFFF);
}

// A sign is not part of a number, and Number reads 0 after each failed attempt.
TEST_F(XStrTest, NoNumberConsumesNothing) {
    for (const char* line : {"abc", "+1", "-1", "\"1\"", "", "_1", "// 1"}) {
        scanner_.SetLine(line);
        const int start = scanner_.Position();
        EXPECT_FALSE(scanner_.GetNumber()) << line;
        EXPECT_EQ(scanner_.Position(), start) << line;
        EXPECT_EQ(scanner_.Number(), 0) << line;
    }
}

struct TErrorCase {
    std::string Line;
    int Index;
    int Column;
};

// Index 42 is raised for a "#" without a known base letter, with the column on the character after
// the "#", so "  #1" gives 3. Index 43 is raised once a digit no longer fits, with the column on
// that digit. "$123456789" fails on its ninth digit at 1 + 8 = 9, because eight hexadecimal digits
// already fill 32 bits, while decimal and octal allow eleven digits.
TEST_F(XStrTest, NumberErrorsAndTheirColumns) {
    const std::vector<TErrorCase> cases = {
        {"#x1", 42, 1},
        {"#", 42, 1},
        {"  #1", 42, 3},
        {"#h123456789", 43, 10},           // nine hexadecimal digits
        {"$123456789", 43, 9},
        {"#b" + std::string(33, '1'), 43, 34},
        {"#o123456701234", 43, 13},        // twelve octal digits
        {"123456789012", 43, 11},          // twelve decimal digits
        {"000000000001", 43, 11},          // leading zeros count
    };
    for (const TErrorCase& c : cases) {
        scanner_.SetLine(c.Line);
        const auto raised = CatchMessage([&] { scanner_.GetNumber(); });
        ASSERT_TRUE(raised.Raised) << c.Line;
        EXPECT_EQ(raised.Source, EMessage::Table::Algorithm) << c.Line;
        EXPECT_EQ(raised.Index, c.Index) << c.Line;
        EXPECT_EQ(raised.Column, c.Column) << c.Line;
        EXPECT_EQ(scanner_.Position(), c.Column) << c.Line;  // the editor's caret
    }
}

// --- positions and classification ---------------------------------------------------------

TEST_F(XStrTest, SetLineSkipsBlanksAndSeesComments) {
    // A line holding only blanks and a comment makes SetLine return false with the caret on the
    // "//", where AtEnd already reports true.
    EXPECT_FALSE(scanner_.SetLine("   // comment"));
    EXPECT_TRUE(scanner_.AtEnd());
    EXPECT_EQ(scanner_.Position(), 3);
    EXPECT_FALSE(scanner_.SetLine(""));
    EXPECT_TRUE(scanner_.AtEnd());
    // Tabs count as blanks, so " \t x" leaves the caret on "x" at 3.
    EXPECT_TRUE(scanner_.SetLine(" \t x"));
    EXPECT_EQ(scanner_.Position(), 3);
    EXPECT_TRUE(scanner_.SetLine("a/b"));
    scanner_.Advance();
    EXPECT_FALSE(scanner_.AtEnd());  // a single slash is no comment
    // The line ends at its first zero byte, as the zero-terminated text did.
    EXPECT_TRUE(scanner_.SetLine(std::string("ab\0cd", 5)));
    EXPECT_EQ(scanner_.Length(), 2);
    // The same line again, or one equal to it up to its zero byte, reads alike.
    for (const std::string& again : {std::string("ab"), std::string("ab\0", 3), std::string("ab\0cd", 5)}) {
        // Advance first moves the caret off 0, so the check that SetLine puts it back to 0 still
        // means something when the new line equals the old one.
        scanner_.Advance();
        EXPECT_TRUE(scanner_.SetLine(again));
        EXPECT_EQ(scanner_.Line(), "ab");
        EXPECT_EQ(scanner_.Position(), 0);
    }
    EXPECT_TRUE(scanner_.SetLine("abc"));
    EXPECT_EQ(scanner_.Line(), "abc");
}

// SetPosition and Advance clamp the caret to 0..Length, and Peek returns '\0' for any offset
// outside the line. Peek's argument is relative to the caret, so Peek(2) at 0 reads "c".
TEST_F(XStrTest, PositionStaysInsideTheLine) {
    scanner_.SetLine("abc");
    scanner_.SetPosition(10);
    EXPECT_EQ(scanner_.Position(), 3);
    EXPECT_EQ(scanner_.Peek(), '\0');
    scanner_.SetPosition(-4);
    EXPECT_EQ(scanner_.Position(), 0);
    EXPECT_EQ(scanner_.Peek(-1), '\0');
    EXPECT_EQ(scanner_.Peek(2), 'c');
    scanner_.Advance(5);
    EXPECT_EQ(scanner_.Position(), 3);
}

TEST_F(XStrTest, SkipOperations) {
    // Blanks and commas are skipped alike; the result is false when only a comment remains.
    scanner_.SetLine(", ,x");
    EXPECT_TRUE(scanner_.SkipBlanksAndCommas());
    EXPECT_EQ(scanner_.Position(), 3);
    scanner_.SetLine(", , // c");
    EXPECT_FALSE(scanner_.SkipBlanksAndCommas());

    scanner_.SetLine("abc def");
    EXPECT_TRUE(scanner_.SkipToBlank());
    EXPECT_EQ(scanner_.Position(), 3);
    // SkipToBlank stops at "//" as it would at a blank, but reports false, the same as running to
    // the end of the line.
    scanner_.SetLine("abc//x");
    EXPECT_FALSE(scanner_.SkipToBlank());
    EXPECT_EQ(scanner_.Position(), 3);
    scanner_.SetLine("abc");
    EXPECT_FALSE(scanner_.SkipToBlank());
    EXPECT_EQ(scanner_.Position(), 3);

    // A name starts with a letter or underscore and goes on with letters, digits and underscores.
    // A "." ends it, and a leading digit makes SkipName fail without moving.
    scanner_.SetLine("_a1.b");
    EXPECT_TRUE(scanner_.SkipName());
    EXPECT_EQ(scanner_.Position(), 3);
    scanner_.SetLine("1a");
    EXPECT_FALSE(scanner_.SkipName());
    EXPECT_EQ(scanner_.Position(), 0);
}

TEST_F(XStrTest, NamesAndWords) {
    scanner_.SetLine("ab1+c");
    EXPECT_EQ(scanner_.GetName(), "ab1");
    EXPECT_EQ(scanner_.Position(), 3);
    EXPECT_EQ(scanner_.GetName(), "");
    EXPECT_EQ(scanner_.Position(), 3);

    // NameOf applies the same name rule to a bare string without a scanner, and returns empty when
    // the string does not start with a name.
    EXPECT_EQ(TXStr::NameOf("PORTB.3 x"), "PORTB");
    EXPECT_EQ(TXStr::NameOf(".x"), "");

    // GetWord, unlike GetName, takes every character up to a blank, dots included, so the caret
    // lands on the blank at 8.
    scanner_.SetLine("file.bin rest");
    EXPECT_EQ(scanner_.GetWord(), "file.bin");
    EXPECT_EQ(scanner_.Position(), 8);
}

struct TMatchCase {
    const char* Line;
    const char* Text;
    bool Matches;
    int End;
};

// MatchKeyword ignores case but needs a whole name: the line must not continue the name after the
// matched letters, so "Int80" fails while "Int8+1" matches. Only the leading name of Text is
// compared, so "PORTB.3" matches "portb" and consumes 5. A failed match leaves the caret at 0, and
// an empty Text or one starting with "+" does not match.
TEST_F(XStrTest, KeywordsAreWholeNamesWithoutRegardToCase) {
    const std::vector<TMatchCase> cases = {
        {"int8 x", "Int8", true, 4},
        {"Int80", "Int8", false, 0},
        {"INT8", "int8", true, 4},
        {"Int8+1", "Int8", true, 4},
        {"portb x", "PORTB.3", true, 5},  // a name followed by more text in its record
        {"_a", "_A", true, 2},
        {"x", "", false, 0},
        {"+", "+", false, 0},
        {"Int", "Int8", false, 0},
        {"", "Int8", false, 0},
    };
    for (const TMatchCase& c : cases) {
        scanner_.SetLine(c.Line);
        EXPECT_EQ(scanner_.MatchKeyword(c.Text), c.Matches) << c.Line << " / " << c.Text;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line << " / " << c.Text;
    }
}

// MatchText compares characters exactly and does no whole-name check, so "xy" matches the start of
// "xyz". MatchTextCI does the same while ignoring case, and its text may hold punctuation such as
// the colon of "DB:". An empty Text matches in neither.
TEST_F(XStrTest, TextMatchesWithAndWithoutCase) {
    const std::vector<TMatchCase> exact = {
        {"xyz", "xy", true, 2}, {"Xyz", "xy", false, 0}, {"xy", "xyz", false, 0},
        {"xyz", "", false, 0},  {"", "", false, 0},
    };
    for (const TMatchCase& c : exact) {
        scanner_.SetLine(c.Line);
        EXPECT_EQ(scanner_.MatchText(c.Text), c.Matches) << c.Line << " / " << c.Text;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line;
    }
    const std::vector<TMatchCase> anyCase = {
        {"db: 1", "DB:", true, 3}, {"XYz", "xy", true, 2}, {"x", "xy", false, 0}, {"x", "", false, 0},
    };
    for (const TMatchCase& c : anyCase) {
        scanner_.SetLine(c.Line);
        EXPECT_EQ(scanner_.MatchTextCI(c.Text), c.Matches) << c.Line << " / " << c.Text;
        EXPECT_EQ(scanner_.Position(), c.End) << c.Line;
    }
}

// --- formats ----------------------------------------------------------------------------

TEST_F(XStrTest, FormatKeywordsAndSizes) {
    // Int8 to Int32 give their byte counts, and byte, Word and dword give 1, 2 and 4. MatchFormat
    // stores the size for FormatSize, while GetFormatSize returns it directly. "Int16x" fails the
    // whole-name check and leaves the caret at 0.
    const std::vector<std::pair<const char*, int>> formats = {
        {"Int8", 1}, {"int16", 2}, {"INT24", 3}, {"Int32", 4}, {"byte", 1}, {"Word", 2}, {"dword", 4},
    };
    for (const auto& [keyword, size] : formats) {
        scanner_.SetLine(keyword);
        EXPECT_TRUE(scanner_.MatchFormat()) << keyword;
        EXPECT_EQ(scanner_.FormatSize(), size) << keyword;
        scanner_.SetLine(keyword);
        EXPECT_EQ(scanner_.GetFormatSize(), size) << keyword;
    }
    scanner_.SetLine("Int16x");
    EXPECT_FALSE(scanner_.MatchFormat());
    EXPECT_EQ(scanner_.Position(), 0);
}

// GetFormatSize gives 1 when the caret is at the end of the line, including just before a comment.
// Any other word that is not a format raises index 24, with the column on that word (2 in "x
// Long").
TEST_F(XStrTest, FormatSizeIsOneAtTheEndAndRequiredOtherwise) {
    scanner_.SetLine("");
    EXPECT_EQ(scanner_.GetFormatSize(), 1);
    scanner_.SetLine("x");
    scanner_.Advance();
    EXPECT_EQ(scanner_.GetFormatSize(), 1);
    scanner_.SetLine("x   // note");
    scanner_.Advance();
    EXPECT_EQ(scanner_.GetFormatSize(), 1);

    scanner_.SetLine("x Long");
    scanner_.Advance();
    const auto raised = CatchMessage([&] { scanner_.GetFormatSize(); });
    EXPECT_TRUE(raised.Raised);
    EXPECT_EQ(raised.Index, 24);
    EXPECT_EQ(raised.Column, 2);
    EXPECT_EQ(raised.Text, "\"Int16\", \"Int24\" or \"Int32\" expected");
}

// --- string literals and character tables --------------------------------------------------

TEST_F(XStrTest, RawLiterals) {
    // GetString reads a quoted literal from the caret and leaves the caret after the closing
    // quote. LiteralValue packs the characters with the first in the lowest byte, so "ab" gives
    // 0x62 << 8 | 0x61 = 0x6261.
    scanner_.SetLine("\"ab\" rest");
    ASSERT_TRUE(scanner_.GetString());
    EXPECT_EQ(scanner_.Literal(), "ab");
    EXPECT_EQ(scanner_.Position(), 4);
    EXPECT_EQ(scanner_.LiteralValue(), 0x6261);

    scanner_.SetLine("\"\"");
    ASSERT_TRUE(scanner_.GetString());
    EXPECT_EQ(scanner_.Literal(), "");

    // Only "(" right after the quote names a table.
    scanner_.SetLine("\"x\" (t)");
    ASSERT_TRUE(scanner_.GetString());
    EXPECT_EQ(scanner_.Literal(), "x");
    EXPECT_EQ(scanner_.Position(), 3);

    // The caret must already be on the opening quote; the scanner does not look further along the
    // line for one.
    scanner_.SetLine("x\"");
    EXPECT_FALSE(scanner_.GetString());
    EXPECT_EQ(scanner_.Position(), 0);
}

TEST_F(XStrTest, LiteralErrorsAndTheirColumns) {
    // An unterminated literal is reported where the line ends for the scanner: at the end of the
    // text, or where a "//" inside the quotes begins, which is column 2 for a quoted a//b.
    const std::vector<std::pair<std::string, int>> unterminated = {{"\"ab", 3}, {"\"a//b\"", 2}, {"x \"", 3}};
    for (const auto& [line, column] : unterminated) {
        scanner_.SetLine(line);
        // The caret is set on the quote by hand because SetLine only skips blanks, and "x \""
        // starts with x.
        scanner_.SetPosition(line.find('"'));
        const auto raised = CatchMessage([&] { scanner_.GetString(); });
        EXPECT_TRUE(raised.Raised) << line;
        EXPECT_EQ(raised.Text, "\" expexted") << line;
        EXPECT_EQ(raised.Column, column) << line;
    }

    // A "(" right after the closing quote needs a ")" before the line ends, and the missing one is
    // reported at the end column 9. An empty name "()" raises index 35 with the column on the ")".
    scanner_.SetLine("\"x\"(ascii");
    auto raised = CatchMessage([&] { scanner_.GetString(); });
    EXPECT_EQ(raised.Text, ") expexted");
    EXPECT_EQ(raised.Column, 9);

    scanner_.SetLine("\"x\"()");
    raised = CatchMessage([&] { scanner_.GetString(); });
    EXPECT_EQ(raised.Index, 35);
    EXPECT_EQ(raised.Text, " expexted (*.dcd)");
    EXPECT_EQ(raised.Column, 4);
}

TEST_F(XStrTest, LiteralTranslatedThroughATableReadOncePerRun) {
    // Each line of the table maps one character to another, as with the quoted "c" to "d". A
    // character without an entry, such as "x", passes through unchanged, and the caret ends after
    // the ")" at 12.
    WriteFileBytes(folder_ / "ascii.dcd", "41=42\r\n\"c\"=\"d\"\r\n");
    scanner_.SetLine("\"Acx\"(ascii) rest");
    ASSERT_TRUE(scanner_.GetString());
    EXPECT_EQ(scanner_.Literal(), "Bdx");
    EXPECT_EQ(scanner_.Position(), 12);
    EXPECT_EQ(scanner_.Decoder().TableCount(), 1);

    // A changed file is read again only after a restart.
    WriteFileBytes(folder_ / "ascii.dcd", "41=43\r\n");
    // Naming the table with its ".dcd" extension reaches the same cached table. So the count stays
    // 1, and the old mapping still turns "A" into "B" though the file now says otherwise.
    scanner_.SetLine("\"A\"(ascii.dcd)");
    ASSERT_TRUE(scanner_.GetString());
    EXPECT_EQ(scanner_.Literal(), "B");
    EXPECT_EQ(scanner_.Decoder().TableCount(), 1);
}

TEST_F(XStrTest, TableErrorPointsAtTheTableName) {
    // The ".dcd" extension is added to the bare name and the file is looked for in the scanner's
    // folder. Column 4 is the first character of the name after "(".
    scanner_.SetLine("\"A\"(missing)");
    const auto raised = CatchMessage([&] { scanner_.GetString(); });
    EXPECT_EQ(raised.Index, 3);
    EXPECT_EQ(raised.Column, 4);
    EXPECT_EQ(raised.Text, "Can not open file: \"" + (folder_ / "missing.dcd").string() + "\". ()");
}

// A scanner built without a folder uses the tables shipped with the program, and table names match
// regardless of case. CodePage::FromUtf8 turns the UTF-8 source text into the byte text the
// scanner reads.
TEST(XStrShippedTables, RussianTextForATerminal) {
    TXStr scanner;
    scanner.SetLine(CodePage::FromUtf8("\"Привет\"(koi8r) \"Привет\"(CP866)"));
    ASSERT_TRUE(scanner.GetString());
    EXPECT_EQ(scanner.Literal(), "\xF0\xD2\xC9\xD7\xC5\xD4");
    // SkipBlanks steps over the blank between the literals, because GetString needs the caret on
    // the quote.
    scanner.SkipBlanks();
    ASSERT_TRUE(scanner.GetString());
    EXPECT_EQ(scanner.Literal(), "\x8F\xE0\xA8\xA2\xA5\xE2");
}

// Character LCDs with the Cyrillic character generator: look-alike letters take the
// Latin codes, the others their own codes from 0xA0 up.
TEST(XStrShippedTables, CyrillicAlphabetForACharacterLcd) {
    TXStr scanner;
    // All 33 capitals and then all 33 small letters go through the same table, so each expected
    // string holds one byte per letter.
    scanner.SetLine(CodePage::FromUtf8("\"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ\"(hd44780ru) "
                                       "\"абвгдеёжзийклмнопрстуфхцчшщъыьэюя\"(HD44780RU) \"Hi, №\"(hd44780ru)"));
    ASSERT_TRUE(scanner.GetString());
    EXPECT_EQ(scanner.Literal(),
              "\x41\xA0\x42\xA1\xE0\x45\xA2\xA3\xA4\xA5\xA6\x4B\xA7\x4D\x48\x4F\xA8"
              "\x50\x43\x54\xA9\xAA\x58\xE1\xAB\xAC\xE2\xAD\xAE\x62\xAF\xB0\xB1");
    scanner.SkipBlanks();
    ASSERT_TRUE(scanner.GetString());
    EXPECT_EQ(scanner.Literal(),
              "\x61\xB2\xB3\xB4\xE3\x65\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\x6F\xBE"
              "\x70\x63\xBF\x79\xE4\x78\xE5\xC0\xC1\xE6\xC2\xC3\xC4\xC5\xC6\xC7");
    scanner.SkipBlanks();
    ASSERT_TRUE(scanner.GetString());
    EXPECT_EQ(scanner.Literal(), "Hi, ?");  // 7-bit text stays, a sign the display lacks becomes "?"
}

// --- values typed as text ------------------------------------------------------------------

TEST_F(XStrTest, TextToValue) {
    // A leading "-" or "+" applies only to a number, and a literal keeps its packed value. Text
    // that starts with neither a number nor a literal gives 0, as empty text does.
    const std::vector<std::pair<const char*, std::int64_t>> cases = {
        {"", 0},
        {"-5", -5},
        {"+5", 5},
        {"5", 5},
        {"\"XY\"", 0x5958},
        {"-\"A\"", 0x41},  // no sign on a literal
        {"$FF", 255},
        {"-#h10", -16},
        {"#B11", 3},
        {"abc", 0},  // neither a number nor a literal
        {"\"ABCDEFGHI\"", 0x4847464544434241},  // bytes past the eighth fall off the top
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(scanner_.TextToValue(text), value) << text;
}

// Anything after the value, even a blank or a comment, raises an error, and the caret is left
// where the value ended. The column does not count a leading sign: in "-12," the comma is reported
// at 2, its place in "12,".
TEST_F(XStrTest, TextAfterTheValueIsAnError) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"5 x", 1}, {"5 ", 1}, {"5//c", 1}, {"\"A\"x", 3}, {"-12,", 2}, {"$FFx", 3},
    };
    for (const auto& [text, column] : cases) {
        const auto raised = CatchMessage([&] { scanner_.TextToValue(text); });
        EXPECT_TRUE(raised.Raised) << text;
        EXPECT_EQ(raised.Column, column) << text;
        EXPECT_EQ(scanner_.Position(), column) << text;
    }
}

TEST_F(XStrTest, TrailingTextErrorReachesTheStatusBarInTheCurrentLanguage) {
    // With the scope in place, raised messages reach the recording sink, which counts one beep and
    // keeps one status text per error.
    TMessageContext context;
    test::TRecordingSink sink;
    context.Sink = &sink;
    TMessageScope scope(context);
    const auto english = CatchMessage([&] { scanner_.TextToValue("5 x"); });
    // Switching to 'R' changes the language of the next message, so the two texts must differ
    // while both are still delivered.
    context.SetLanguage('R');
    const auto russian = CatchMessage([&] { scanner_.TextToValue("5 x"); });
    EXPECT_EQ(sink.Beeps, 2);
    ASSERT_EQ(sink.Texts.size(), 2u);
    EXPECT_EQ(sink.Texts[0], english.Text);
    EXPECT_EQ(sink.Texts[1], russian.Text);
    EXPECT_FALSE(english.Text.empty());
    EXPECT_NE(english.Text, russian.Text);
}

// --- value text ---------------------------------------------------------------------------

struct TValueTextCase {
    int Radix;
    bool Signed;
    bool Pad;
    std::int64_t Max;
    std::int64_t Value;
    const char* Text;
};

// Radix 0 to 4 select binary, octal, decimal, hexadecimal and characters, and the width is the
// number of digits Max needs in that base: 0xFF takes eight binary, three octal, three decimal or
// two hex places. Zeros fill binary, octal and hex, while decimal is left-aligned with blanks, and
// with Pad set those fillers are dropped. Signed reads Max as the top of a two's-complement range,
// so 0xFB is -5 and prints "-05", and positive values get "+". Characters go low byte first, so
// 0x4142 gives "BA", and a zero byte shows as a blank.
TEST(XStrValueToText, LeadingZerosPaddedOrDropped) {
    const std::vector<TValueTextCase> cases = {
        {3, false, false, 0xFF, 0xFF, "FF"},
        {0, false, false, 0xFF, 5, "00000101"},
        {0, false, true, 0xFF, 5, "101"},
        {1, false, false, 0xFF, 8, "010"},
        {1, false, true, 0xFF, 8, "10"},
        {3, false, false, 0xFFFF, 0x0A, "000A"},
        {3, false, true, 0xFFFF, 0x0A, "A"},
        {2, false, false, 0xFF, 7, "7  "},  // decimal keeps its width, left-aligned
        {2, false, true, 0xFF, 7, "7"},
        {2, false, false, 0xFF, 0, "0  "},
        {2, false, true, 0xFF, 0, "0"},
        {2, true, false, 0xFF, 0xFF, "-1  "},
        {2, true, true, 0xFF, 0xFF, "-1"},
        {2, true, false, 0xFF, 0x7F, "+127"},
        {3, true, true, 0xFF, 0x05, "+5"},
        {3, true, false, 0xFF, 0xFB, "-05"},
        {3, true, true, 0xFF, 0, "0"},
        {1, false, true, 0xFF, 0, "0"},
        {4, false, false, 0xFFFF, 0x4142, "BA"},
        {4, false, true, 0xFFFF, 0x41, "A "},
        {9, false, false, 0xFF, 0xAB, "AB"},    // an unknown radix shows hexadecimal
        {3, false, false, 0x100, 0x100, "100"},  // a Max that is a power of the base
    };
    for (const TValueTextCase& c : cases)
        EXPECT_EQ(TXStr::ValueToText(c.Radix, c.Signed, c.Pad, c.Max, c.Value), c.Text)
            << c.Radix << " " << c.Signed << " " << c.Pad << " " << c.Value;
}

// WrapText turns a blank into "\r\n" only once the current line has reached the width, so a line
// can run past the width until its next blank: "Internal 2.56V Voltage" is 22 characters at width
// 20. A width of 0 or less breaks at every blank.
TEST(XStrWrapText, BlanksBecomeLineBreaksOnceALineIsFull) {
    EXPECT_EQ(TXStr::WrapText("short", 10), "short");
    EXPECT_EQ(TXStr::WrapText("exactly 10", 10), "exactly 10");
    EXPECT_EQ(TXStr::WrapText("Internal 2.56V Voltage Reference", 20), "Internal 2.56V Voltage\r\nReference");
    EXPECT_EQ(TXStr::WrapText("aaa bbb ccc ddd", 3), "aaa\r\nbbb\r\nccc\r\nddd");
    EXPECT_EQ(TXStr::WrapText("a b", 0), "a\r\nb");
    EXPECT_EQ(TXStr::WrapText("a b", -1), "a\r\nb");
    EXPECT_EQ(TXStr::WrapText("", -1), "");
}

} // namespace
} // namespace zk
