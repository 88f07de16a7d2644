#include "common/CodePage1252.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace zk {
namespace {

// Every assigned byte of the upper half decodes as iconv decodes it.
TEST(CodePage1252, AgreesWithIconv) {
    std::string assigned;
    for (int c = 0x80; c <= 0xFF; ++c)
        if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) assigned += static_cast<char>(c);
    const std::filesystem::path path = test::FreshTestFolder() / "cp1252.bin";
    test::WriteFileBytes(path, assigned);
    const std::string command = "iconv -f CP1252 -t UTF-32LE " + path.string();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string utf32;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) utf32.append(buffer, n);
    ASSERT_EQ(utf32.size(), assigned.size() * 4);
    for (size_t i = 0; i < assigned.size(); ++i) {
        char32_t expected = 0;
        for (int k = 3; k >= 0; --k) expected = (expected << 8) | static_cast<unsigned char>(utf32[i * 4 + k]);
        EXPECT_EQ(CodePage1252::ToUnicode(static_cast<unsigned char>(assigned[i])), expected) << i;
    }
    EXPECT_EQ(CodePage1252::ToUnicode('A'), U'A');
}

} // namespace
} // namespace zk
