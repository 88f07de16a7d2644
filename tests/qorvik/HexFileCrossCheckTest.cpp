/*
 * Cross-checks ReadHexFile and AppendChecksum against the srec_cat tool, run through test::Shell
 * inside a temporary folder. For each case srec_cat first writes an Intel HEX file. srec_cat then
 * reads that same file into a flat binary from address 0 to End, filling gaps with 0xFF and adding
 * a one-byte negated sum. The loader's image, with its own checksum appended, must equal that
 * binary byte for byte. The record each case must contain shows that srec_cat really produced the
 * layout the case is named after.
 */
#include "qorvik/HexFile.h"
#include "qorvik/ImageFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace qorvik {
namespace {

namespace fs = std::filesystem;

class HexFileCrossCheckTest : public testing::Test {
protected:
    // Makes an Intel HEX file from an srec_cat input with the given output options.
    fs::path MakeHex(const std::string& name, const std::string& input, const std::string& format) {
        // The file is named after the case, so every case keeps its own file in the folder.
        const fs::path hex = dir_ / (name + ".hex");
        EXPECT_TRUE(test::Shell("srec_cat " + input + " -o " + test::Quoted(hex) + " -intel " + format)) << input;
        return hex;
    }

    // The image from address 0 to End, gaps 0xFF, followed by the negated sum, as srec_cat builds it.
    std::vector<uint8_t> Expected(const fs::path& hex, unsigned end) {
        const fs::path bin = hex.string() + ".bin";
        const std::string e = std::to_string(end);
        // -fill 0xFF 0 End covers [0, End), and the checksum option writes, at address End, one
        // byte that is the negated sum of the bytes before it.
        EXPECT_TRUE(test::Shell("srec_cat " + test::Quoted(hex) + " -intel -fill 0xFF 0 " + e +
                                " -checksum-negative-little-endian " + e + " 1 1 -o " + test::Quoted(bin) + " -binary"));
        return test::Bytes(test::ReadFile(bin));
    }

    test::TTempFolder temp_;
    // This works only because temp_ is declared first, and members are initialised in declaration
    // order.
    const fs::path dir_ = temp_.Path();
};

TEST_F(HexFileCrossCheckTest, ImagesAndChecksumsMatchSrecCat) {
    // A fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    std::string noise(5000, '\0');
    // Only the low byte of each generator output is kept.
    for (char& c : noise) c = static_cast<char>(random());
    test::WriteFile(dir_ / "noise.bin", noise);

    // Address-length 3 and 4 force type 02 segment and type 04 linear records, and block size 255
    // forces the longest records. The start-address cases add type 03 and 05 records, which must
    // not put data into the image. The case that ends at 0x10200 has a 255-byte record at offset
    // 0xFFFE that runs past 0xFFFF.
    struct Case {
        const char* name;
        std::string input;
        std::string format;
        unsigned end;
        const char* record; // a record the file must hold, so that the case tests what it names
    } cases[] = {
        {"plain", "-generate 0 0x1000 -repeat-data 1 2 3 250", "-address-length=2", 0x1000, ":20000000"},
        {"gaps", "-generate 0x10 0x30 -constant 0 -generate 0x200 0x281 -repeat-string Hello", "", 0x281, ":01028000"},
        {"noise", test::Quoted(dir_ / "noise.bin") + " -binary -offset 0x40", "-output-block-size=16", 0x40 + 5000,
         ":10004000"},
        {"long records", "-generate 0 0x2000 -repeat-data 0xDE 0xAD 0xBE", "-output-block-size=255", 0x2000,
         ":FF000000"},
        {"segment records", "-generate 0xFF00 0x10100 -repeat-data 0xDE 0xAD",
         "-address-length=3 -output-block-size=255", 0x10100, ":020000021000EC"},
        {"linear records", "-generate 0xFF00 0x10100 -repeat-data 0xDE 0xAD",
         "-address-length=4 -output-block-size=255", 0x10100, ":020000040001F9"},
        {"up to the end of the image", "-generate 0xFE00 0x10200 -repeat-data 7 8 9", "-output-block-size=255",
         0x10200, ":FFFFFE00"},
        {"segment start address", "-generate 0 0x300 -constant 0x33", "-address-length=3 -execution-start-address 0x1234",
         0x300, ":0400000300001234B3"},
        {"linear start address", "-generate 0x100 0x300 -constant 0x44", "-execution-start-address 0x2345", 0x300,
         ":04000005000023458F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path hex = MakeHex(c.name, c.input, c.format);
        // On a miss, the start of the file is printed to show what srec_cat wrote.
        EXPECT_NE(test::ReadFile(hex).find(c.record), std::string::npos) << test::ReadFile(hex).substr(0, 200);
        std::vector<uint8_t> image = ReadHexFile(hex.string());
        // The image ends at its last data byte, so its size must be exactly End.
        EXPECT_EQ(image.size(), c.end);
        AppendChecksum(image);
        EXPECT_EQ(image, Expected(hex, c.end));
    }
}

// A data record that runs past offset FFFF goes on at its segment's start, as srec_cat
// places it.
TEST_F(HexFileCrossCheckTest, SegmentOffsetsWrapWithinTheirSegment) {
    // Segment 0x0000 puts the base at 0 and segment 0x0001 puts it at 0x10. The two bytes at
    // offset 0xFFFF go to base+0xFFFF and then base+0: AA lands at 0xFFFF or 0x1000F, and BB lands
    // at 0 or 0x10.
    for (const char* base : {":020000020000FC", ":020000020001FB"}) {
        SCOPED_TRACE(base);
        const fs::path hex = dir_ / "wrap.hex";
        test::WriteFile(hex, std::string(base) + "\n:02FFFF00AABB9B\n:00000001FF\n");
        std::vector<uint8_t> image = ReadHexFile(hex.string());
        // End is taken from the loader's own image, so this test checks where the bytes were
        // placed, not how long the image is.
        const auto end = static_cast<unsigned>(image.size());
        EXPECT_GE(end, 0x10000u);
        AppendChecksum(image);
        EXPECT_EQ(image, Expected(hex, end));
    }
}

// Data at 0x10100–0x10300 runs past the image whether it is addressed by segment or by linear
// records.
TEST_F(HexFileCrossCheckTest, DataPastTheImageIsRefused) {
    for (const char* format : {"-address-length=3", "-address-length=4"}) {
        const fs::path hex = MakeHex("beyond", "-generate 0x10100 0x10300 -constant 1", format);
        try {
            ReadHexFile(hex.string());
            ADD_FAILURE() << format;
        } catch (const std::exception& e) {
            // The check is a prefix match, because the failing line number depends on how srec_cat
            // laid out the records.
            EXPECT_EQ(std::string(e.what()).rfind("Address out of range at line ", 0), 0u) << e.what();
        }
    }
}

} // namespace
} // namespace qorvik
