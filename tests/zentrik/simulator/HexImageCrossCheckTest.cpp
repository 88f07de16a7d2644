// The strict HEX reader against srec_cat: the start address records srec_cat writes are
// taken, the ones it refuses are refused on the same line.
#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"
#include "zentrik/simulator/HexImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zk {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(HexImageCrossCheck, StartAddressRecordsSrecCatWritesGiveItsBytes) {
    const fs::path dir = test::FreshTestFolder();
    const struct {
        const char* Format;
        const char* Record;  // the start address record the file must hold
    } cases[] = {
        {"-address-length=3 -execution-start-address 0x1234", ":0400000300001234B3"},
        {"-address-length=4 -execution-start-address 0x2345", ":04000005000023458F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        const fs::path hex = dir / "image.hex", bin = dir / "image.bin";
        test::TCommandRun run = test::RunCommandStatus("srec_cat -generate 0xFF00 0x10100 -repeat-data 0xDE 0xAD 7 -o " +
                                                       Quoted(hex) + " -intel " + c.Format + " 2>&1");
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(test::ReadFileBytes(hex).find(c.Record), std::string::npos) << test::ReadFileBytes(hex);
        run = test::RunCommandStatus("srec_cat " + Quoted(hex) + " -intel -fill 0xFF 0 0x10100 -o " + Quoted(bin) +
                                     " -binary 2>&1");
        ASSERT_EQ(run.Status, 0) << run.Output;
        const THexBytes ours = ReadHexBytes(hex, 0x20000, "program memory");
        EXPECT_EQ(std::string(ours.Bytes.begin(), ours.Bytes.end()), test::ReadFileBytes(bin));
    }
}

// A data record that runs past offset FFFF goes on at its segment's start, as srec_cat
// places it; under a linear base it runs on into the next 64 KiB.
TEST(HexImageCrossCheck, SegmentOffsetsWrapWithinTheirSegmentAsSrecCatWrapsThem) {
    const fs::path dir = test::FreshTestFolder();
    const struct {
        const char* Base;
        uint64_t End;  // the highest byte given, plus one
    } cases[] = {
        {":020000020000FC", 0x10000},
        {":020000020001FB", 0x10010},
        {":020000021000EC", 0x20000},
        {":020000040000FA", 0x10001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Base);
        const fs::path hex = dir / "image.hex", bin = dir / "image.bin";
        test::WriteFileBytes(hex, std::string(c.Base) + "\n:02FFFF00AABB9B\n:00000001FF\n");
        const test::TCommandRun run = test::RunCommandStatus("srec_cat " + Quoted(hex) + " -intel -fill 0xFF 0 " +
                                                             std::to_string(c.End) + " -o " + Quoted(bin) + " -binary 2>&1");
        ASSERT_EQ(run.Status, 0) << run.Output;
        const THexBytes ours = ReadHexBytes(hex, 0x20000, "program memory");
        EXPECT_EQ(std::string(ours.Bytes.begin(), ours.Bytes.end()), test::ReadFileBytes(bin));
        EXPECT_EQ(std::count(ours.Defined.begin(), ours.Defined.end(), 1), 2);
    }
}

TEST(HexImageCrossCheck, StartAddressRecordsOfAnotherLengthAreRefusedAsSrecCatRefusesThem) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path hex = dir / "image.hex";
    const struct {
        const char* Record;
        const char* Error;
    } cases[] = {
        {":00000003FD", "HEX line 2: start segment address record needs 4 bytes"},
        {":020000031234B5", "HEX line 2: start segment address record needs 4 bytes"},
        {":0500000300001234565C", "HEX line 2: start segment address record needs 4 bytes"},
        {":00000005FB", "HEX line 2: start linear address record needs 4 bytes"},
        {":020000051234B3", "HEX line 2: start linear address record needs 4 bytes"},
        {":080000050000000000000000F3", "HEX line 2: start linear address record needs 4 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Record);
        test::WriteFileBytes(hex, std::string(":020000000102FB\n") + c.Record + "\n:00000001FF\n");
        // A short name: srec_cat breaks a long one over lines.
        const test::TCommandRun run = test::RunCommandStatus("cd " + Quoted(dir) +
                                                             " && srec_cat image.hex -intel -o /dev/null -binary 2>&1");
        EXPECT_NE(run.Status, 0);
        EXPECT_NE(run.Output.find("image.hex: 2: length field must be 4"), std::string::npos) << run.Output;
        try {
            ReadHexBytes(hex, 0x10000, "program memory");
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
}

} // namespace
} // namespace zk
