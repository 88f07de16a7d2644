/*
 * TDataLine turns one "DB:"/"DW:" line read by a TXStr scanner into bytes. Operands are evaluated
 * through TExpression and written into a caller's span, with ByteCount reporting how many were
 * used. The tests cover byte layouts per width, strings through a character table, and lines that
 * are not data lines. They also check reported message indices and columns, a capacity checked
 * before each store, measuring with zeros in pass 0, the evaluator's literal handling afterwards,
 * and ValuesToBytes with an arbitrary width. Scanner, evaluator and data line are chained members,
 * so a test sets a line on the scanner and then calls the data line.
 */
#include "ScannerTesting.h"
#include "zentrik/workspace/DataLine.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using scanner_testing::CatchMessage;

class DataLineTest : public testing::Test {
protected:
    // The bytes of Line with a roomy buffer.
    Bytes Parse(const std::string& line, bool padEven = false) {
        // The 0xEE fill means an unwritten byte inside the reported count, such as a missing pad
        // zero, shows up in the comparison.
        Bytes buffer(64, 0xEE);
        scanner_.SetLine(line);
        EXPECT_TRUE(dataLine_.ParseDataLine(buffer, padEven)) << line;
        // Trimmed to ByteCount, so the expected vector must match the length as well as the bytes.
        buffer.resize(dataLine_.ByteCount());
        return buffer;
    }

    // Members initialise in declaration order: folder, then the scanner on it, then the evaluator
    // on the scanner, then the data line on both.
    std::filesystem::path folder_ = scanner_testing::FreshTestFolder();
    TXStr scanner_{folder_};
    TExpression expression_{scanner_};
    TDataLine dataLine_{scanner_, expression_};
};

struct TLayoutCase {
    const char* Line;
    bool PadEven;
    Bytes Expected;
};

TEST_F(DataLineTest, ByteLayouts) {
    // Values are truncated to their width and stored little-endian: 300 is 0x12C and keeps 0x2C =
    // 44 as a byte; $12345 as a word keeps 0x45, 0x23. With padEven an odd count gets one zero
    // (three bytes become four) and an even count is left alone.
    const std::vector<TLayoutCase> cases = {
        {"DB: 1, 2, 300", false, {1, 2, 44}},
        {"DW: 1", false, {1, 0}},
        {"DB: Int16 1", false, {1, 0}},
        {"db: int32 $01020304", false, {4, 3, 2, 1}},
        {"DB: Int24 $123456 -1", false, {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF}},
        {"DB: DWord -2", false, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"DB: Word 1 2", false, {1, 0, 2, 0}},
        {"DB: byte 7", false, {7}},
        {"DW: -1, $1234", false, {0xFF, 0xFF, 0x34, 0x12}},
        {"DW: $12345", false, {0x45, 0x23}},
        {"DB: \"ab\", 1", false, {'a', 'b', 1}},
        {"DB: \"\" 1", false, {1}},
        {"DB: 1,,2", false, {1, 2}},
        {"DB: 1, 2 // note", false, {1, 2}},
        {"DB: 2*3+1 $10.1", false, {7, 0}},
        {"DB: 1, 2, 3", true, {1, 2, 3, 0}},
        {"DB: 1, 2", true, {1, 2}},
        {"DW: 5", true, {5, 0}},
        {"DB: \"abc\"", true, {'a', 'b', 'c', 0}},
    };
    for (const TLayoutCase& c : cases) EXPECT_EQ(Parse(c.Line, c.PadEven), c.Expected) << c.Line;
}

TEST_F(DataLineTest, StringsThroughACharacterTable) {
    // A table file t.dcd in the scanner's folder is named by the "(t)" after the string; the
    // expected bytes show A changed to 'a' and B left alone.
    scanner_testing::WriteFileBytes(folder_ / "t.dcd", "41=61\r\n");
    EXPECT_EQ(Parse("DB: \"AB\"(t), 1"), (Bytes{'a', 'B', 1}));
}

TEST_F(DataLineTest, OtherLinesAreNotDataLines) {
    Bytes buffer(4);
    // A wrong letter, a blank inside the keyword, a missing colon, an empty line and bare values
    // are all rejected.
    for (const char* line : {"DX: 1", "D B: 1", "DB 1", "", "1, 2"}) {
        scanner_.SetLine(line);
        EXPECT_FALSE(dataLine_.ParseDataLine(buffer, false)) << line;
        // A rejected line leaves the scanner at the start, so another parser can read the same
        // line.
        EXPECT_EQ(scanner_.Position(), 0) << line;
    }
}

struct TErrorCase {
    const char* Line;
    int Index;
    int Column;
};

TEST_F(DataLineTest, ErrorsAndTheirColumns) {
    // Each case gives the expected message index and the column it reports; e.g. a string on a
    // word-wide line is reported where the string starts, column 4 of "DW: \"a\"".
    const std::vector<TErrorCase> cases = {
        {"DB:", 16, 3},
        {"DB:   // nothing", 16, 6},
        {"DB: Int16", 16, 9},
        {"DB: 1, x", 16, 7},
        {"DB: 1 +", 16, 6},
        {"DW: \"a\"", 26, 4},
        {"DB: Int16 \"a\"", 26, 10},
        {"DB: 1.9", 22, 6},
        {"DB: (1", 12, 6},
    };
    Bytes buffer(16);
    for (const TErrorCase& c : cases) {
        scanner_.SetLine(c.Line);
        // CatchMessage runs the call and reports whether a message was raised, with its index and
        // column.
        const auto raised = CatchMessage([&] { dataLine_.ParseDataLine(buffer, false); });
        ASSERT_TRUE(raised.Raised) << c.Line;
        EXPECT_EQ(raised.Index, c.Index) << c.Line;
        EXPECT_EQ(raised.Column, c.Column) << c.Line;
    }
}

// The capacity is checked before every byte, the pad byte included: nothing is ever
// written past it.
TEST_F(DataLineTest, CapacityCheckedBeforeEveryStore) {
    struct TCapacityCase {
        const char* Line;
        bool PadEven;
        size_t Capacity;
        bool Fits;
        int Column;  // just after the value that found no room
    };
    const std::vector<TCapacityCase> cases = {
        {"DB: 1, 2, 3", false, 3, true, 0},
        {"DB: 1, 2, 3", false, 2, false, 11},
        {"DB: 1, 2, 3", true, 3, false, 11},  // only the pad byte is missing room
        {"DB: 1, 2, 3", true, 4, true, 0},
        {"DW: 1", false, 1, false, 5},
        {"DB: \"abc\", 1", false, 2, false, 9},
        {"DB: 1", false, 0, false, 5},
    };
    for (const TCapacityCase& c : cases) {
        // Four guard bytes of 0xEE lie past the span the data line is given.
        Bytes memory(c.Capacity + 4, 0xEE);
        const std::span<std::uint8_t> room(memory.data(), c.Capacity);
        scanner_.SetLine(c.Line);
        const auto raised = CatchMessage([&] { dataLine_.ParseDataLine(room, c.PadEven); });
        EXPECT_EQ(raised.Raised, !c.Fits) << c.Line << " in " << c.Capacity;
        if (raised.Raised) {
            // Every capacity failure carries the same message index, 17.
            EXPECT_EQ(raised.Index, 17) << c.Line;
            EXPECT_EQ(raised.Column, c.Column) << c.Line;
        }
        // The guard bytes must be untouched, so no store ever went past the span.
        for (size_t i = c.Capacity; i < memory.size(); ++i) EXPECT_EQ(memory[i], 0xEE) << c.Line << " byte " << i;
    }
}

TEST_F(DataLineTest, FirstPassMeasuresWithZeros) {
    // In pass 0 numbers are stored as zeros while strings keep their bytes, so the length, pad
    // included, matches the later pass.
    expression_.SetCompilerPass(0);
    EXPECT_EQ(Parse("DB: 1, 2, 300"), (Bytes{0, 0, 0}));
    EXPECT_EQ(Parse("DW: $1234"), (Bytes{0, 0}));
    EXPECT_EQ(Parse("DB: \"ab\" 5", true), (Bytes{'a', 'b', 0, 0}));
}

// A data line reads its strings itself; the evaluator takes literals again afterwards.
TEST_F(DataLineTest, EvaluatorAcceptsLiteralsAfterADataLine) {
    // The data line read the string "ab" itself; a literal evaluated afterwards must still give
    // its character code.
    Parse("DB: 1, \"ab\"");
    scanner_.SetLine("\"A\"");
    ASSERT_TRUE(expression_.Evaluate());
    EXPECT_EQ(expression_.Value(), 0x41);

    Bytes buffer(1);
    scanner_.SetLine("DB: 1, 2");
    // Two values don't fit in one byte, so this raises; the message is ignored, and the evaluator
    // must still take literals after the failure.
    CatchMessage([&] { dataLine_.ParseDataLine(buffer, false); });
    scanner_.SetLine("\"B\"");
    ASSERT_TRUE(expression_.Evaluate());
    EXPECT_EQ(expression_.Value(), 0x42);
}

TEST_F(DataLineTest, ValuesOfAnyWidth) {
    Bytes buffer(32);
    scanner_.SetLine("  -1 2");
    // Width 9: -1 fills the first eight bytes with 0xFF and the ninth with 0, and 2 starts at byte
    // 9; two values give a count of 18.
    ASSERT_TRUE(dataLine_.ValuesToBytes(buffer, 9, false));
    EXPECT_EQ(dataLine_.ByteCount(), 18);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 9), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(buffer[9], 2);

    scanner_.SetLine("   ");
    // A blank operand list returns false and leaves the count at 0.
    EXPECT_FALSE(dataLine_.ValuesToBytes(buffer, 1, false));
    EXPECT_EQ(dataLine_.ByteCount(), 0);
}

} // namespace
} // namespace zk
