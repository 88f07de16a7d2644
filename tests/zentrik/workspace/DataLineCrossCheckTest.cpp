/*
 * Random data lines are cross-checked against avr-as. TDataLineGenerator builds each line twice:
 * once in the workspace's DB/DW syntax and once as the matching .byte/.word/.long/.ascii
 * directives. The test parses every line with TDataLine and concatenates the ByteCount bytes each
 * one yields. It then assembles all 200 directive lines with avr-as and requires the .text bytes
 * to match one by one. This runs once without and once with even padding; in the padded run a
 * ".balign 2, 0" follows each line.
 */
#include "ScannerTesting.h"
#include "zentrik/workspace/DataLine.h"
#include "zentrik/workspace/Expression.h"
#include "zentrik/workspace/XStr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;
using scanner_testing::ReadFileBytes;
using scanner_testing::ToolAvailable;
using scanner_testing::WriteFileBytes;

// One data line written for the workspace and as avr-as directives.
struct TDataCase {
    // The line in the workspace syntax, starting with the form's prefix, e.g. "DB: Int16 $1F,
    // 300".
    std::string Ours;
    // One tab-indented directive per value or string, each ending in a newline, so lines can be
    // concatenated into a source file.
    std::string Assembly;
};

class TDataLineGenerator {
public:
    explicit TDataLineGenerator(unsigned seed) : random_(seed) {}

    TDataCase Next() {
        // Each form pairs a data-line prefix with the directive of the same width; Strings is set
        // only for byte-wide forms, the only ones whose lines may hold quoted text.
        struct TForm {
            const char* Prefix;
            const char* Directive;
            bool Strings;
        };
        static const TForm kForms[] = {
            {"DB: ", ".byte", true},   {"DW: ", ".word", false},       {"DB: Int16 ", ".word", false},
            {"DB: Word ", ".word", false}, {"DB: Int32 ", ".long", false}, {"DB: DWord ", ".long", false},
            {"DB: Int8 ", ".byte", true},  {"db: byte ", ".byte", true},
        };
        // Pick is inclusive at both ends, hence size minus one.
        const TForm& form = kForms[Pick(0, std::size(kForms) - 1)];
        TDataCase result{form.Prefix, {}};
        // One to five values per line.
        const int count = static_cast<int>(Pick(1, 5));
        for (int i = 0; i < count; ++i) {
            // Comma and blank separators are mixed at random, since a data line takes either.
            if (i > 0) result.Ours += Pick(0, 1) ? ", " : " ";
            // A quarter of the items on byte-wide lines become strings of zero to four lowercase
            // letters; an empty string adds no bytes on either side.
            if (form.Strings && Pick(0, 3) == 0) {
                std::string text;
                for (int n = static_cast<int>(Pick(0, 4)); n > 0; --n) text += static_cast<char>(Pick('a', 'z'));
                result.Ours += "\"" + text + "\"";
                result.Assembly += "\t.ascii \"" + text + "\"\n";
                continue;
            }
            const std::int64_t value = Value();
            result.Ours += Notation(value);
            // avr-as always gets decimal, whatever notation the workspace line used, so both sides
            // see the same number.
            result.Assembly += std::string("\t") + form.Directive + " " + std::to_string(value) + "\n";
        }
        return result;
    }

private:
    // Inclusive uniform draw from the one seeded engine, so a seed fixes the whole sequence of
    // lines.
    std::int64_t Pick(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
    }

    // Values around every width's limits, some of them too wide for their directive.
    std::int64_t Value() {
        static const std::int64_t kEdges[] = {0, 1, 127, 128, 255, 256, 300, 32767, 65535, 65536, 0x7FFFFFFF, 0xFFFFFFFF};
        // One draw in three takes an edge value; the others are uniform up to the 32-bit maximum.
        const std::int64_t value = Pick(0, 2) == 0 ? kEdges[Pick(0, std::size(kEdges) - 1)] : Pick(0, 0xFFFFFFFF);
        // A quarter of the values are negated, e.g. -65536, so the two's-complement truncation is
        // checked too.
        return Pick(0, 3) == 0 ? -value : value;
    }

    // Writes the sign, then the magnitude as either "$" hex or decimal: -300 becomes "-$12C" or
    // "-300".
    std::string Notation(std::int64_t value) {
        const char* sign = value < 0 ? "-" : "";
        // Values stay within plus or minus 0xFFFFFFFF, so negating cannot overflow.
        const auto magnitude = static_cast<unsigned long long>(value < 0 ? -value : value);
        char text[40];
        if (Pick(0, 1)) std::snprintf(text, sizeof text, "%s$%llX", sign, magnitude);
        else std::snprintf(text, sizeof text, "%s%llu", sign, magnitude);
        return text;
    }

    std::mt19937 random_;
};

// Assembles Source with avr-as and gives the bytes of its .text section.
std::string Assemble(const fs::path& folder, const std::string& source) {
    WriteFileBytes(folder / "data.s", source);
    // Runs in the test folder; objcopy extracts only .text as raw bytes. avr-as errors are
    // discarded, so a failed build shows as a nonzero status with the source printed.
    const std::string command = "cd '" + folder.string() +
                                "' && avr-as -o data.o data.s 2>/dev/null && avr-objcopy -O binary -j .text data.o data.bin";
    EXPECT_EQ(std::system(command.c_str()), 0) << source;
    return ReadFileBytes(folder / "data.bin");
}

// DB/DW lines give the bytes avr-as gives for .byte, .word, .long and .ascii with the
// same values: little-endian, truncated to the width, padded to words with a zero.
TEST(DataLineCrossCheck, BytesAgreeWithAvrAs) {
    // Both tools must be on the path; without them the test fails rather than passing vacuously.
    ASSERT_TRUE(ToolAvailable("avr-as"));
    ASSERT_TRUE(ToolAvailable("avr-objcopy"));
    const fs::path folder = scanner_testing::FreshTestFolder();
    TXStr scanner(folder);
    TExpression expression(scanner);
    TDataLine dataLine(scanner, expression);
    // A fixed seed keeps every run's lines identical.
    TDataLineGenerator generator(7031);

    // The generator keeps running across both passes, so the padded pass checks different lines.
    for (const bool padEven : {false, true}) {
        std::string ours;
        std::string assembly = "\t.text\n";
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i) {
            const TDataCase c = generator.Next();
            // 64 bytes hold the widest line: five four-byte values, or five four-letter strings,
            // plus a pad byte.
            std::vector<std::uint8_t> buffer(64);
            scanner.SetLine(c.Ours);
            ASSERT_TRUE(dataLine.ParseDataLine(buffer, padEven)) << c.Ours;
            // Only the ByteCount bytes the line produced count; the rest of the buffer is ignored.
            ours.append(buffer.begin(), buffer.begin() + dataLine.ByteCount());
            // Every padded line ends on a word boundary, so the alignment is the line's own.
            assembly += c.Assembly + (padEven ? "\t.balign 2, 0\n" : "");
            lines.push_back(c.Ours);
        }
        // All 200 lines are assembled in one go per pass, so offsets accumulate exactly as in the
        // workspace output.
        const std::string theirs = Assemble(folder, assembly);
        ASSERT_EQ(ours.size(), theirs.size()) << "padEven " << padEven;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(ours[i]), static_cast<unsigned char>(theirs[i]))
                << "padEven " << padEven << " byte " << i;
    }
}

} // namespace
} // namespace zk
