/*
 * Tests the image-file helpers: AppendChecksum, ProgramFileName, ReadBinaryFile and
 * WriteProgramFile. WriteProgramFile takes the target name, the image and the name of the input
 * file. The tests expect it to leave no temporary file behind and not to be led astray by names
 * planted beside the target. Read and write errors are checked for their messages, which name the
 * file involved.
 */
#include "qorvik/ImageFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace qorvik {
namespace {

namespace fs = std::filesystem;

// The checksum is (256 − sum mod 256) mod 256. For 0x12, 0x34 the sum is 0x46, giving 0xBA. For FF
// FF 03 the sum is 0x201, giving 0xFF. An empty image gives 0.
TEST(ImageFileTest, ChecksumMakesTheSumZero) {
    struct Case {
        std::vector<uint8_t> image;
        uint8_t checksum;
    } cases[] = {
        {{}, 0x00}, {{0x01}, 0xFF}, {{0x80, 0x80}, 0x00}, {{0xFF, 0xFF, 0x03}, 0xFF}, {{0x12, 0x34}, 0xBA},
    };
    for (Case& c : cases) {
        const size_t size = c.image.size();
        AppendChecksum(c.image);
        ASSERT_EQ(c.image.size(), size + 1);
        EXPECT_EQ(c.image.back(), c.checksum);
    }
}

TEST(ImageFileTest, ProgramFileNameReplacesTheExtension) {
    EXPECT_EQ(ProgramFileName("Board.Hex"), "Board.prg");
    // With no extension, .prg is appended, and a dot in a folder name is not taken as an
    // extension.
    EXPECT_EQ(ProgramFileName("dir.v2/image"), "dir.v2/image.prg");
    EXPECT_EQ(ProgramFileName("a.b.hex"), "a.b.prg");
}

TEST(ImageFileTest, BinaryFileRoundTrip) {
    test::TTempFolder temp;
    const fs::path dir = temp.Path();
    // 70000 bytes is more than 65535, and adding i/256 keeps each 256-byte block different from
    // the others.
    std::vector<uint8_t> image(70000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const std::string name = (dir / "out.prg").string();
    const std::string source = (dir / "out.hex").string();
    test::WriteFile(source, "");
    // The old, longer content must be replaced completely, with no tail of it left behind.
    test::WriteFile(name, "older and longer content than nothing");
    WriteProgramFile(name, image, source);
    EXPECT_EQ(ReadBinaryFile(name), image);
    // Only out.prg and out.hex remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary file left";

    // An empty image gives an empty file.
    WriteProgramFile(name, {}, source);
    EXPECT_TRUE(ReadBinaryFile(name).empty());
}

// The temporary file's name is new each time: a file or link someone placed at a name
// they could guess neither stops the write nor is written through.
TEST(ImageFileTest, NoPlantedNameStopsOrRedirectsTheWrite) {
    test::TTempFolder temp;
    const fs::path dir = temp.Path();
    const std::string name = (dir / "out.prg").string();
    test::WriteFile((dir / "sentinel").string(), "sentinel");
    // Both planted links point at the sentinel, so writing through either of them would change it.
    fs::create_symlink(dir / "sentinel", name + "." + std::to_string(::getpid()) + ".tmp");
    fs::create_symlink(dir / "sentinel", name + ".tmp~");
    // The sentinel is also given as the input file name.
    WriteProgramFile(name, {1, 2, 3}, (dir / "sentinel").string());
    EXPECT_EQ(ReadBinaryFile(name), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadBinaryFile((dir / "sentinel").string()), (std::vector<uint8_t>{'s', 'e', 'n', 't', 'i', 'n', 'e', 'l'}));
}

TEST(ImageFileTest, FileErrorsNameTheFile) {
    test::TTempFolder temp;
    const fs::path dir = temp.Path();
    const std::string missing = (dir / "missing.bin").string();
    EXPECT_EQ(test::ErrorText([&] { ReadBinaryFile(missing); }), "File open error: " + missing);
    EXPECT_EQ(test::ErrorText([&] { ReadBinaryFile(dir.string()); }),
              "File read error: " + dir.string() + ": not a regular file");
    EXPECT_EQ(test::ErrorText([&] { ReadBinaryFile("/dev/zero"); }), "File read error: /dev/zero: not a regular file");
    const std::string inMissingFolder = (dir / "no" / "out.prg").string();
    EXPECT_EQ(test::ErrorText([&] { WriteProgramFile(inMissingFolder, {1, 2}, missing); }),
              "File create error: " + inMissingFolder);
    fs::create_directory(dir / "taken.prg");
    const std::string folderName = (dir / "taken.prg").string();
    EXPECT_EQ(test::ErrorText([&] { WriteProgramFile(folderName, {1, 2}, missing); }), "File create error: " + folderName);
    // Only taken.prg remains: the failed writes left nothing, and missing.bin was never created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
}

} // namespace
} // namespace qorvik
