#include "common/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace zk {
namespace {

std::string AllUpperHalf() {
    std::string s;
    for (int c = 0x80; c <= 0xFF; ++c)
        if (c != 0x98) s += static_cast<char>(c);
    return s;
}

TEST(CodePage, RoundTripsEveryAssignedByte) {
    const std::string all = AllUpperHalf();
    EXPECT_EQ(CodePage::FromUtf8(CodePage::ToUtf8(all)), all);
}

TEST(CodePage, KnownLetters) {
    EXPECT_EQ(CodePage::ToUtf8("\xC0\xFF\xA8\xB8\xB9"), "АяЁё№");
    EXPECT_EQ(CodePage::FromUtf8("Файл:"), "\xD4\xE0\xE9\xEB:");
    EXPECT_EQ(CodePage::ToUtf8("abc\r\n"), "abc\r\n");
}

TEST(CodePage, UnknownAndBrokenInputBecomesQuestionMarks) {
    EXPECT_EQ(CodePage::FromUtf8("€—✓"), "\x88\x97?");
    EXPECT_EQ(CodePage::FromUtf8("a\xD0"), "a?");          // cut sequence
    EXPECT_EQ(CodePage::FromUtf8("\xD0" "A"), "?A");        // bad continuation
    EXPECT_EQ(CodePage::FromUtf8("\xFF"), "?");
}

TEST(CodePage, IsUtf8AsQtDecodesIt) {
    const struct {
        std::string Text;
        bool Utf8;
    } cases[] = {
        {"", true},
        {"/opt/zk 4%", true},
        {"/tmp/Зентрик ё", true},
        {"\xEF\xBF\xBF \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},  // U+FFFF, U+1F600, U+10FFFF
        {"/tmp/a\xFF", false},
        {"\x80", false},                                           // a continuation byte alone
        {"\xD0", false},                                           // cut short
        {"\xE2\x82", false},
        {"\xD0" "A", false},
        {"\xC0\xAF", false},                                       // overlong '/'
        {"\xE0\x80\xAF", false},
        {"\xF0\x80\x80\xAF", false},
        {"\xED\xA0\x80", false},                                   // a surrogate
        {"\xF4\x90\x80\x80", false},                               // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePage::IsUtf8(c.Text), c.Utf8) << c.Text;
}

// The table agrees with iconv's idea of the code page.
TEST(CodePage, AgreesWithIconv) {
    const std::string all = AllUpperHalf();
    const std::string path = testing::TempDir() + "cp1251.bin";
    {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
        ASSERT_TRUE(f);
        std::fwrite(all.data(), 1, all.size(), f.get());
    }
    const std::string command = "iconv -f CP1251 -t UTF-8 " + path;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string utf8;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) utf8.append(buffer, n);
    EXPECT_EQ(utf8, CodePage::ToUtf8(all));
}

} // namespace
} // namespace zk
