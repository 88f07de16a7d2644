#include "dokrano/RtfReader.h"
#include "dokrano/RtfWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::dokrano {
namespace {

// Records the tokens as one line of text: words as \word or \wordN, groups as { }.
class TRecordingSink : public IRtfSink {
public:
    void GroupBegin() override { events += '{'; }
    void GroupEnd() override { events += '}'; }
    void Control(std::string_view word, std::optional<int32_t> param) override {
        events += "\\" + std::string(word) + (param ? std::to_string(*param) : "") + ' ';
    }
    void Text(std::u32string_view t) override {
        text += t;
        events += '"' + std::to_string(t.size()) + '"';
    }
    void Binary(std::string_view bytes) override { binary += bytes; }

    std::u32string text;
    std::string events;
    std::string binary;
};

TEST(RtfReaderTest, DecodesTextByCodePageFontCharsetAndUnicode) {
    const struct {
        const char* name;
        std::string rtf;
        std::u32string text;
    } cases[] = {
        {"raw cp1251 bytes", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}", U"При"},
        {"hex cp1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", U"При"},
        {"cyrillic font in a western document",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f1 \\'e0\\f0 \\'e0}",
         U"A;B;аà"},
        {"western font in a cyrillic document",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f3\\fcharset0 A;}}\\f3 \\'80\\'9f\\plain\\f9 \\'80}", U"A;€Ÿ\u0402"},
        {"symbol bullet", "{\\rtf1{\\fonttbl{\\f2\\fcharset2 Symbol;}}{\\f2\\'b7}}", U"Symbol;•"},
        {"unicode with one fallback", "{\\rtf1 a\\u8364?b}", U"a€b"},
        {"negative unicode", "{\\rtf1\\u-4064?}", U"\uF020"},
        {"two fallback characters", "{\\rtf1\\uc2\\u1046\\'c6\\'c6x}", U"Жx"},
        {"fallback as a control word", "{\\rtf1\\u1046\\bullet x}", U"Жx"},
        {"no fallback", "{\\rtf1\\uc0\\u1046 x}", U"Жx"},
        {"surrogate pair", "{\\rtf1\\u-10179?\\u-8704?}", U"\U0001F600"},
        {"surrogate pair across a \\uc change", "{\\rtf1\\uc0 \\u55357\\uc1 \\u56832\\'3f}", U"\U0001F600"},
        {"lone surrogate", "{\\rtf1\\u-10179?x}", U"\uFFFDx"},
        {"fallback ends with the group", "{\\rtf1{\\uc3\\u1046 a}bc}", U"Жbc"},
        {"escapes and character words", "{\\rtf1 \\{\\}\\\\\\~\\emdash\\tab\\ldblquote}", U"{}\\\u00A0\u2014\t\u201C"},
        {"line ends are no text", "{\\rtf1 a\r\nb}", U"ab"},
        {"skipped destinations", "{\\rtf1{\\*\\generator x;}{\\*\\foo{\\b y}\\'41}z}", U"z"},
        {"central european document", "{\\rtf1\\ansi\\ansicpg1250 za\\'bf\\'f3\\'b3\\'e6}", U"zażółć"},
        {"greek, turkish, baltic and vietnamese fonts",
         "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset161 G;}{\\f2\\fcharset162 T;}{\\f3\\fcharset186 B;}{\\f4\\fcharset163 V;}}"
         "caf\\'e9 {\\f1 \\'e1\\'e2\\'e3}{\\f2 \\'f0}{\\f3 \\'e0}{\\f4 \\'d0}}",
         U"G;T;B;V;café αβγğąĐ"},
        {"hebrew, arabic and thai fonts",
         "{\\rtf1{\\fonttbl{\\f1\\fcharset177 H;}{\\f2\\fcharset178 A;}{\\f3\\fcharset222 T;}}"
         "{\\f1 \\'f9\\'ec}{\\f2 \\'c7}{\\f3 \\'a1}}",
         U"H;A;T;שלاก"},
        {"a double-byte font", "{\\rtf1{\\fonttbl{\\f1\\fcharset128 J;}}\\f1 \\'93\\'fa\\'96\\'7b}", U"J;日本"},
        {"the font's code page outranks its charset",
         "{\\rtf1{\\fonttbl{\\f1\\fcharset0\\cpg1250 P;}}\\f1 \\'bf}", U"P;ż"},
        {"text in no font is in the default font's",
         "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f1\\fcharset238 P;}}\\'bf{\\f1\\plain\\'b3}}", U"P;żł"},
        {"a font's name is in its own code page, a symbol font's in the document's",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset2 Symbol;}{\\f1\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}}",
         U"Symbol;ＭＳ 明朝;"},
        {"a font without charset is in the document's code page",
         "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f1 N;}{\\f2\\fcharset0 W;}}\\f1\\'e1\\f2\\'e1}", U"N;W;αá"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingSink sink;
        EXPECT_EQ(ReadRtf(c.rtf, sink), 0u) << sink.events;
        EXPECT_EQ(sink.text, c.text);
    }
}

// Text in a code page not known here is read as Western and said to be; ASCII reads the same in
// every code page, and a code page of 0 is none.
TEST(RtfReaderTest, TextInAnUnknownCodePageIsReadAsWesternAndSaidSo) {
    const struct {
        std::string rtf;
        uint32_t problems;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg4711 caf\\'e9}", rpCodePage},
        {"{\\rtf1{\\fonttbl{\\f1\\cpg4711 X;}}\\f1 caf\\'e9}", rpCodePage},
        {"{\\rtf1\\ansi\\ansicpg4711 plain caf\\u233\\'3f}", 0},
        {"{\\rtf1\\ansi\\ansicpg0{\\fonttbl{\\f1\\cpg0 X;}}\\f1 caf\\'e9}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        TRecordingSink sink;
        EXPECT_EQ(ReadRtf(c.rtf, sink), c.problems);
        EXPECT_EQ(sink.text.substr(sink.text.size() - 4), U"café");
    }
}

TEST(RtfReaderTest, ReportsWordsParametersGroupsAndBinaryData) {
    TRecordingSink sink;
    EXPECT_EQ(ReadRtf("{\\rtf1\\b\\fs-24 x\\par{\\pict\\bin3 }{\\}y{\\*\\falt z}}", sink), 0u);
    EXPECT_EQ(sink.events, "{\\rtf1 \\b \\fs-24 \"1\"\\par {\\pict }\"1\"{}}") << "a skipped group still ends";
    EXPECT_EQ(sink.binary, "}{\\");
}

TEST(RtfReaderTest, BrokenStructureIsReportedAndNeverFatal) {
    const struct {
        const char* name;
        std::string rtf;
        uint32_t problems;
    } cases[] = {
        {"well formed", "{\\rtf1 x}", 0},
        {"missing closing brace", "{\\rtf1 x", rpStructure},
        {"extra closing brace", "{\\rtf1 x}}", rpStructure},
        {"binary past the end", "{\\rtf1\\bin99 abc}", rpStructure},
        {"negative binary size", "{\\rtf1\\bin-5 abc}", rpStructure},
        {"number past 32 bits", "{\\rtf1\\fs99999999999999999999 x}", rpStructure},
        {"cut hex escape", "{\\rtf1 \\'4", rpStructure},
        {"backslash at the end", "{\\rtf1 \\", rpStructure},
        {"deep nesting", std::string(100000, '{') + std::string(100000, '}'), rpStructure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingSink sink;
        EXPECT_EQ(ReadRtf(c.rtf, sink), c.problems);
    }
    TRecordingSink sink;
    ReadRtf("{\\rtf1\\fs99999999999 x}", sink);
    EXPECT_NE(sink.events.find("\\fs2147483647 "), std::string::npos);
}

TEST(RtfReaderTest, EveryPrefixReadsWithoutHarm) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\uc1{\\fonttbl{\\f0\\fcharset204 Arial;}}{\\*\\generator g;}"
        "\\f0\\b \\'cf\\u8364\\'3f{\\pict\\pngblip\\bin4 \x89PNG}\\par}";
    for (size_t size = 0; size <= rtf.size(); ++size) {
        TRecordingSink sink;
        ReadRtf(std::string_view(rtf).substr(0, size), sink);
    }
}

TEST(RtfWriterTest, WritesAsciiThatReadsBackToTheSameText) {
    const std::u32string text = U"Пр{и}\\вет € ✓ \U0001F600\tend";
    TRtfWriter writer;
    writer.GroupBegin();
    writer.Control("rtf", 1);
    writer.Control("ansi");
    writer.Control("ansicpg", 1251);
    writer.Control("uc", 1);
    writer.Text(text);
    writer.GroupEnd();
    for (unsigned char c : writer.Rtf()) EXPECT_LT(c, 0x80);
    EXPECT_NE(writer.Rtf().find("\\'cf\\'f0\\{\\'e8\\}\\\\"), std::string::npos) << writer.Rtf();
    EXPECT_NE(writer.Rtf().find("\\'88 \\u10003\\'3f \\u-10179\\'3f\\u-8704\\'3f\\tab end"), std::string::npos)
        << writer.Rtf();
    TRecordingSink sink;
    EXPECT_EQ(ReadRtf(writer.Rtf(), sink), 0u);
    EXPECT_EQ(sink.text, text);
}

TEST(RtfWriterTest, HexDataHasNoBinaryBytes) {
    TRtfWriter writer;
    writer.Hex(std::string("\x00\x89\xff", 3));
    EXPECT_EQ(writer.Rtf(), "\n0089ff");
}

} // namespace
} // namespace zk::dokrano
