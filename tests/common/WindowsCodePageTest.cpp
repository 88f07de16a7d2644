#include "common/WindowsCodePage.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

TEST(WindowsCodePage, DecodesSingleAndDoubleByteCodePages) {
    const struct {
        int codePage;
        std::string bytes;
        std::u32string text;
    } cases[] = {
        {1250, "za\xbf\xf3\xb3\xe6", U"zażółć"},
        {1251, "\xcf\xf0\xe8", U"При"},
        {1252, "caf\xe9 \x80\x9f", U"café €Ÿ"},
        {1253, "\xe1\xe2\xe3", U"αβγ"},
        {1254, "\xf0\xfe", U"ğş"},
        {1255, "\xf9\xec", U"של"},
        {1256, "\xc7\xe1", U"ال"},
        {1257, "\xe0\xe8", U"ąč"},
        {1258, "\xd0", U"Đ"},
        {874, "\xa1", U"ก"},
        {932, "\x93\xfa\x96\x7b", U"日本"},
        {936, "\xd6\xd0", U"中"},
        {10000, "\x8e", U"é"},
        // Code pages the C library knows by other names.
        {20866, "\xf0\xd2\xc9", U"При"},
        {21866, "\xa4", U"є"},
        {28595, "\xbf\xe0\xd8", U"При"},
        {28605, "\xa4", U"€"},
        {10029, "\x84", U"Ą"},
        {51932, "\xc6\xfc\xcb\xdc", U"日本"},
        {51949, "\xc7\xd1", U"한"},
        {54936, "\x81\x30\x81\x30", U"\u0080"},
        // A byte no character starts with stands for itself, and the text goes on.
        {1252, "a\x81z", U"a\u0081z"},
        {932, "a\x80z", U"a\u0080z"},
        {932, "\x93", U"\u0093"},
    };
    TCodePageDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        ASSERT_TRUE(decoder.Knows(c.codePage));
        EXPECT_EQ(decoder.Decode(c.codePage, c.bytes), c.text);
    }
    EXPECT_FALSE(decoder.Knows(12345));
    EXPECT_FALSE(decoder.Knows(-1));
    EXPECT_EQ(decoder.Decode(12345, "a\xe9"), U"a\u00e9");
}

} // namespace
} // namespace zk
