/*
 * Checks the page export to a placeable Windows metafile in two ways. One test reads the file's
 * bytes and walks its record chain. The other runs the external wmf2svg tool and compares the SVG
 * it draws with the page layout. ParseSvg, PolygonPoints and TextLeft pull tags, attributes, style
 * properties, point lists and text positions out of that SVG with regular expressions. Word and
 * Long read little-endian integers from the raw file. The fixture builds one page of seven objects
 * in column 5. Its hook paints the field whose text is "NOP" in the edit colour with execution
 * marks, so that the mark can be found in the SVG.
 */
#include "PageFixtures.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Metafile.h"
#include "zentrik/workspace/Obj.h"
#include "zentrik/workspace/PageView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::SampleObject;

// One element of wmf2svg's output: its tag, attributes, style properties and text.
struct TSvgElement {
    std::string Tag;
    std::map<std::string, std::string> Attributes;
    std::map<std::string, std::string> Style;
    std::string Text;
    double Number(const std::string& name) const { return std::stod(Attributes.at(name)); }
};

// Opening tags only: a closing tag or an XML declaration has no word character after "<", so it
// never matches. The first element is therefore the svg root.
std::vector<TSvgElement> ParseSvg(const std::string& svg) {
    std::vector<TSvgElement> elements;
    const std::regex element(R"(<(\w+)([^>]*)>)");
    const std::regex attribute(R"(([\w-]+)="([^"]*)\")");
    const std::regex property(R"(([\w-]+):\s*([^;]+))");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        TSvgElement e{(*it)[1], {}, {}, {}};
        const std::string attributes = (*it)[2];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute); a != std::sregex_iterator(); ++a)
            e.Attributes[(*a)[1]] = (*a)[2];
        // The map's operator[] adds an empty "style" entry when the element has none, so the
        // property loop below just finds nothing.
        const std::string style = e.Attributes["style"];
        for (auto p = std::sregex_iterator(style.begin(), style.end(), property); p != std::sregex_iterator(); ++p)
            e.Style[(*p)[1]] = (*p)[2];
        // A text's content runs from the end of its opening tag to the next "</text>". Leading
        // newlines and tabs are stripped; trailing ones stay.
        if (e.Tag == "text") {
            const size_t start = static_cast<size_t>(it->position() + it->length());
            e.Text = svg.substr(start, svg.find("</text>", start) - start);
            e.Text.erase(0, e.Text.find_first_not_of("\n\t"));
        }
        elements.push_back(std::move(e));
    }
    return elements;
}

// Reads "x,y" pairs separated by whitespace, in drawing order.
std::vector<std::pair<double, double>> PolygonPoints(const TSvgElement& polygon) {
    std::vector<std::pair<double, double>> points;
    const std::string text = polygon.Attributes.at("points");
    const std::regex pair(R"(([-\d.]+),([-\d.]+))");
    for (auto p = std::sregex_iterator(text.begin(), text.end(), pair); p != std::sregex_iterator(); ++p)
        points.emplace_back(std::stod((*p)[1]), std::stod((*p)[2]));
    return points;
}

// libwmf places a text by its transform: matrix(1 0 0 1 left baseline).
double TextLeft(const TSvgElement& text) {
    const std::string transform = text.Attributes.at("transform");
    std::smatch match;
    // The fifth matrix number is the horizontal translation. -1 means no matrix was found.
    if (!std::regex_search(transform, match, std::regex(R"(matrix\(\S+ \S+ \S+ \S+ ([-\d.]+))"))) return -1;
    return std::stod(match[1]);
}

uint16_t Word(const std::string& bytes, size_t at) {
    // Little-endian: the bytes D7 CD give 0xCDD7.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
// Low word first, so the bytes D7 CD C6 9A give 0x9AC6CDD7.
uint32_t Long(const std::string& bytes, size_t at) { return Word(bytes, at) | static_cast<uint32_t>(Word(bytes, at + 2)) << 16; }

class MetafileExport : public testing::Test {
protected:
    MetafileExport() {
        test::PageOf(db_, {SampleObject('V', 5, 0, ""), SampleObject('F', 5, 1, "NOP"),
                           SampleObject('C', 5, 2, "-="), SampleObject('F', 5, 3, "Mac", 1, "", {}, ObjFlag::Macro),
                           SampleObject('S', 5, 4, ""), SampleObject('F', 5, 5, "Off", 1, "", {}, ObjFlag::Disabled),
                           SampleObject('F', 5, 6, "\xCF\xF3\xF1\xEA")});
        // Matches by kind and text, so only the "NOP" field gets the edit colour and both
        // execution mark bits.
        view_.RecordHook = [this](const TPObj& record, TWObj& painter) {
            if (record.Kind() == ObjKind::Field && record.Text() == "NOP") {
                painter.Color = page_.Colors.Edit;
                painter.Marks = MarkBit::ExePoint | MarkBit::ExeColor;
            }
            return false;
        };
    }

    TDefaultColors settings_;
    TDB db_;
    TWPage page_{settings_};
    TAlgorithmView view_{db_, page_};
    // Each test gets an empty folder, which the unwritable-file test relies on.
    fs::path folder_ = test::FreshTestFolder();
};

TEST_F(MetafileExport, HeaderHoldsTheFrameItsChecksumAndTheRecordSizes) {
    const fs::path wmf = folder_ / "page.wmf";
    PrintToMetafile(view_, wmf.string());
    const std::string bytes = test::ReadFileBytes(wmf);
    ASSERT_GT(bytes.size(), 40u);
    // The placeable header's fixed key. The frame's right and bottom follow at offsets 10 and 12,
    // and the units per inch at 14.
    EXPECT_EQ(Long(bytes, 0), 0x9AC6CDD7u);
    EXPECT_EQ(Word(bytes, 10), 680);
    EXPECT_EQ(Word(bytes, 12), 907);
    EXPECT_EQ(Word(bytes, 14), 96);
    // 0xCDD7 ^ 0x9AC6 ^ 680 ^ 907 ^ 96, worked out by hand.
    EXPECT_EQ(Word(bytes, 20), 0x5652);

    // Every record's size leads to the next; the header counts them all and names the largest.
    size_t at = 22 + 18;
    // The size at the start of each record counts 16-bit words, hence the step of 2 * size. A
    // record has at least the size long and the function word, which is three words.
    uint32_t largest = 0, function = 0xFFFF;
    while (at + 6 <= bytes.size()) {
        const uint32_t size = Long(bytes, at);
        ASSERT_GE(size, 3u);
        largest = std::max(largest, size);
        function = Word(bytes, at + 4);
        at += 2 * size;
    }
    // The last record must end exactly at the file's end, with no spare bytes.
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(function, 0u) << "ends with the end record";
    // The standard header that follows the 22-byte placeable header counts the file's words from
    // its own start, and at +12 the largest record in words.
    EXPECT_EQ(Long(bytes, 22 + 6), (bytes.size() - 22) / 2);
    EXPECT_EQ(Long(bytes, 22 + 12), largest);
}

TEST_F(MetafileExport, LibwmfDrawsTheShapesFillsColoursAndTexts) {
    const fs::path wmf = folder_ / "page.wmf", svg = folder_ / "page.svg";
    PrintToMetafile(view_, wmf.string());
    // Needs wmf2svg on the PATH. The paths are single-quoted for the shell, and a nonzero exit
    // fails the test with the command shown.
    const std::string command = "wmf2svg -o '" + svg.string() + "' '" + wmf.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<TSvgElement> elements = ParseSvg(test::ReadFileBytes(svg));
    ASSERT_FALSE(elements.empty());
    ASSERT_EQ(elements[0].Tag, "svg");
    EXPECT_NEAR(elements[0].Number("width") / elements[0].Number("height"), 180.0 / 240.0, 0.01);

    std::map<std::string, const TSvgElement*> texts;
    std::vector<const TSvgElement*> polygons, rects;
    for (const TSvgElement& e : elements) {
        // Keyed by content, so five entries also shows the five non-empty texts are distinct. The
        // vertex and the setter draw no text.
        if (e.Tag == "text") texts[e.Text] = &e;
        if (e.Tag == "polygon") polygons.push_back(&e);
        if (e.Tag == "rect") rects.push_back(&e);
    }
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts.count("\xCF\xF3\xF1\xEA"), 1u) << "texts go out as Windows-1251 bytes";
    EXPECT_EQ(texts.at("NOP")->Style.at("fill"), "red");
    EXPECT_EQ(texts.at("-=")->Style.at("fill"), "black");
    EXPECT_EQ(texts.at("Mac")->Style.at("font-weight"), "bold");
    EXPECT_EQ(texts.at("Off")->Style.at("fill"), "silver");

    // libwmf scales the drawing to its own box, each axis apart: the hexagon, 4 cells wide
    // and a cell less one unit high, gives the units.
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0]->Style.at("fill"), "none");
    EXPECT_EQ(polygons[0]->Style.at("stroke"), "black");
    const auto hexagon = PolygonPoints(*polygons[0]);
    ASSERT_EQ(hexagon.size(), 8u);
    // A cell is 18 units: the hexagon spans 72 (four cells) across and 17 (a cell less one) down.
    // x and y give one unit on each axis in SVG coordinates.
    const double x = (hexagon[2].first - hexagon[6].first) / 72, y = (hexagon[4].second - hexagon[0].second) / 17;
    EXPECT_NEAR(hexagon[1].first - hexagon[0].first, 54 * x, 0.5);
    EXPECT_NEAR(hexagon[2].second - hexagon[1].second, 4 * y, 0.5);

    // The setter box, six cells wide, centred on the hexagon's column two rows below it;
    // the execution mark ends where the field's text begins, filled in the execution colour.
    ASSERT_EQ(rects.size(), 2u);
    // The rectangles come in drawing order: the execution mark before the setter box.
    const TSvgElement& mark = *rects[0];
    const TSvgElement& setter = *rects[1];
    EXPECT_EQ(mark.Style.at("fill"), "blue");
    EXPECT_EQ(setter.Style.at("fill"), "silver");
    EXPECT_NEAR(setter.Number("width"), 108 * x, 0.5);
    EXPECT_NEAR(setter.Number("height"), 18 * y, 0.5);
    EXPECT_NEAR(setter.Number("x") + setter.Number("width") / 2, (hexagon[2].first + hexagon[6].first) / 2, 0.5);
    // 36 units is two rows of 18, measured from the hexagon's top point.
    EXPECT_NEAR(setter.Number("y") - hexagon[0].second, 36 * y, 0.5);
    EXPECT_NEAR(mark.Number("x") + mark.Number("width"), TextLeft(*texts.at("NOP")), 0.5);
    // 13 units of width, ending at the translation of the "NOP" text.
    EXPECT_NEAR(mark.Number("width"), 13 * x, 0.5);
}

TEST_F(MetafileExport, UnwritableFileThrowsAndLeavesNothing) {
    // The "missing" subfolder does not exist, so the file cannot be created. The check after it
    // shows no partial file is left in the folder.
    EXPECT_ANY_THROW(PrintToMetafile(view_, (folder_ / "missing" / "page.wmf").string()));
    EXPECT_TRUE(fs::is_empty(folder_));
}

} // namespace
} // namespace zk
