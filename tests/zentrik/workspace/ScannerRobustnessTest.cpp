#include "ScannerTesting.h"
#include "zentrik/workspace/DataLine.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/StringDecoder.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zk {
namespace {

// Random text built from the characters the grammar cares about, plus any byte.
std::string RandomLine(std::mt19937& random, int maxLength) {
    static const std::string kAlphabet = "0123456789abfhoxABFHO#$+-*/().,\" /:\tDBWInt_";
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kAlphabet.size()));
    std::uniform_int_distribution<int> byte(1, 255);
    std::string line;
    for (int n = length(random); n > 0; --n) {
        const int i = pick(random);
        line += i == static_cast<int>(kAlphabet.size()) ? static_cast<char>(byte(random)) : kAlphabet[i];
    }
    return line;
}

// Whatever the line, the scanner, the evaluator and the data lines either succeed or
// raise a message, and the position stays inside the line.
TEST(ScannerRobustness, RandomLinesNeverEscapeTheLine) {
    const auto folder = scanner_testing::FreshTestFolder();
    scanner_testing::WriteFileBytes(folder / "t.dcd", "41=42\r\n");
    TXStr scanner(folder);
    TExpression expression(scanner);
    TDataLine dataLine(scanner, expression);
    expression.SetNameCallback([&](TNameValue& result) {
        if (!scanner.MatchKeyword("Int")) return false;
        result.Value = 3;
        return true;
    });
    std::mt19937 random(424242);
    // The data line gets a window of a larger buffer: nothing may be written outside it,
    // nor inside it beyond the bytes it reports.
    constexpr uint8_t kUntouched = 0xA5;
    std::vector<std::uint8_t> whole(16);
    const std::span<std::uint8_t> buffer(whole.data() + 4, 8);
    int dataLines = 0;
    for (int i = 0; i < 50000; ++i) {
        std::string line = RandomLine(random, 24);
        if (i % 3 == 0) line = "DB: " + line;
        if (i % 7 == 0) line += "\"x\"(t)";
        expression.SetCompilerPass(i % 5 == 0 ? 0 : 1);
        std::fill(whole.begin(), whole.end(), kUntouched);
        const auto raised = scanner_testing::CatchMessage([&] {
            scanner.SetLine(line);
            if (dataLine.ParseDataLine(buffer, i % 2 == 0)) ++dataLines;
            else expression.Evaluate();
        });
        // A message points into its line.
        if (raised.Raised) {
            ASSERT_LE(raised.Column, scanner.Length()) << line;
        }
        const auto written = buffer.begin() + std::clamp(dataLine.ByteCount(), 0, static_cast<int>(buffer.size()));
        ASSERT_TRUE(std::all_of(written, buffer.end(), [](uint8_t b) { return b == kUntouched; })) << line;
        ASSERT_TRUE(std::all_of(whole.begin(), whole.begin() + 4, [](uint8_t b) { return b == kUntouched; })) << line;
        ASSERT_TRUE(std::all_of(whole.end() - 4, whole.end(), [](uint8_t b) { return b == kUntouched; })) << line;
        const auto value = scanner_testing::CatchMessage([&] { scanner.TextToValue(line); });
        if (value.Raised) {
            ASSERT_LE(value.Column, scanner.Length()) << line;
        }
    }
    EXPECT_GT(dataLines, 100) << "the random lines reach the data-line grammar";
}

// Damaged character tables are refused with a message and never half-kept.
TEST(ScannerRobustness, RandomTableFilesAreReadOrRefused) {
    const auto folder = scanner_testing::FreshTestFolder();
    std::mt19937 random(99);
    const std::string all = [] {
        std::string s;
        for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
        return s;
    }();
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int lines = std::uniform_int_distribution<int>(0, 6)(random); lines > 0; --lines)
            text += RandomLine(random, 8) + (i % 2 ? "\r\n" : "\n");
        const std::string name = "r" + std::to_string(i);
        scanner_testing::WriteFileBytes(folder / (name + ".dcd"), text);
        TStringDecoder decoder(folder);
        std::string s = all;
        const auto raised = scanner_testing::CatchMessage([&] { decoder.Decode(name, s); });
        EXPECT_EQ(decoder.TableCount(), raised.Raised ? 0 : 1) << text;
        EXPECT_EQ(s.size(), all.size());
    }
}

} // namespace
} // namespace zk
