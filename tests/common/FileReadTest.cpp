#include "common/FileRead.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;

std::string Refusal(const fs::path& file) {
    try {
        ReadInputFile(file);
    } catch (const std::system_error& e) {
        return e.what();
    }
    return "read";
}

TEST(FileReadTest, ReadsARegularFileWhole) {
    const fs::path file = test::FreshTestFolder() / "page.alp";
    const std::string bytes("\0\1\xFF\r\n", 5);
    test::WriteFileBytes(file, bytes);
    EXPECT_EQ(ReadInputFile(file), bytes);
}

// The size read beforehand is only a hint: the system's own files give 0 and still hold
// text, and a file is read whole whatever its size.
TEST(FileReadTest, ReadsToTheEndWhateverTheSizeSaid) {
    const fs::path dir = test::FreshTestFolder();
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200001}}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        const fs::path file = dir / ("size" + std::to_string(size));
        test::WriteFileBytes(file, bytes);
        EXPECT_EQ(ReadInputFile(file), bytes) << size;
        EXPECT_EQ(ReadInputBytes(file), std::vector<std::uint8_t>(bytes.begin(), bytes.end())) << size;
    }
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    const std::string status = ReadInputFile("/proc/self/status");
    EXPECT_EQ(status.rfind("Name:", 0), 0u);
    EXPECT_NE(status.find("\nVmRSS:"), std::string::npos);
    EXPECT_EQ(status.back(), '\n');
}

// A device, a pipe or a file beyond the limit would hold a reader for ever or fill the
// memory: each is refused at once, naming the file.
TEST(FileReadTest, RefusesWhatIsNoBoundedRegularFile) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path pipe = dir / "pipe.hex";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path large = dir / "large.hex";
    test::WriteFileBytes(large, "");
    fs::resize_file(large, kMaxInputFileSize + 1);
    const fs::path missing = dir / "missing.hex";
    const struct {
        fs::path File;
        std::string Message;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {pipe, pipe.string() + ": not a regular file"},
        {dir, dir.string() + ": not a regular file"},
        {large, large.string() + ": larger than 64 MiB"},
        {missing, missing.string() + ": No such file or directory"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.File), c.Message);
    EXPECT_EQ(Refusal(large), large.string() + ": larger than 64 MiB");

    fs::resize_file(large, kMaxInputFileSize);
    EXPECT_EQ(ReadInputFile(large).size(), kMaxInputFileSize);
}

} // namespace
} // namespace zk
