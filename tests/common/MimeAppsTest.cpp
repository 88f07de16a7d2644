#include "common/MimeApps.h"

#include <gtest/gtest.h>

#include <optional>

namespace zk {
namespace {

constexpr char kType[] = "application/x-dokrano";
constexpr char kApp[] = "dokrano.desktop";

// Making the application the default and taking it out again, by the one rule: every line that
// does not name it comes back byte for byte.
TEST(MimeApps, TheDefaultIsMadeAndTakenOutLeavingTheOtherLinesAsTheyWere) {
    struct TCase {
        std::string Text, With;
        std::optional<std::string> Back = {};  // after taking it out; Text when not given
    };
    const std::string defaults = "[Default Applications]\n";
    const TCase cases[] = {
        {"", defaults + "application/x-dokrano=dokrano.desktop;\n", defaults},
        // The new line goes at the end of the group, before its blank lines.
        {defaults + "text/plain=a.desktop\n\n[Added Associations]\nimage/png=b.desktop;\n",
         defaults + "text/plain=a.desktop\napplication/x-dokrano=dokrano.desktop;\n\n[Added Associations]\nimage/png=b.desktop;\n"},
        // Another default stays after Dokrano, its line written as it was.
        {defaults + "application/x-dokrano=other.desktop\n", defaults + "application/x-dokrano=dokrano.desktop;other.desktop\n"},
        {defaults + "application/x-dokrano = other.desktop;more.desktop;\n",
         defaults + "application/x-dokrano = dokrano.desktop;other.desktop;more.desktop;\n"},
        {defaults + "application/x-dokrano=\n", defaults + "application/x-dokrano=dokrano.desktop;\n", defaults},
        // Blanks around '=' name the same key.
        {defaults + " application/x-dokrano\t =  dokrano.desktop\n", defaults + " application/x-dokrano\t =  dokrano.desktop\n", defaults},
        {defaults + "application/x-dokrano=other.desktop;dokrano.desktop;\n",
         defaults + "application/x-dokrano=dokrano.desktop;other.desktop;\n", defaults + "application/x-dokrano=other.desktop;\n"},
        // Only the defaults group makes a default; a comment names nothing.
        {"[Added Associations]\napplication/x-dokrano=other.desktop;\n# application/x-dokrano=x\n",
         "[Added Associations]\napplication/x-dokrano=other.desktop;\n# application/x-dokrano=x\n" + defaults +
             "application/x-dokrano=dokrano.desktop;\n",
         "[Added Associations]\napplication/x-dokrano=other.desktop;\n# application/x-dokrano=x\n" + defaults},
        // Line ends as the file has them; a last line without one gets one.
        {"[Default Applications]\r\ntext/plain=a.desktop\r\n",
         "[Default Applications]\r\ntext/plain=a.desktop\r\napplication/x-dokrano=dokrano.desktop;\r\n"},
        {defaults + "text/plain=a.desktop", defaults + "text/plain=a.desktop\napplication/x-dokrano=dokrano.desktop;\n",
         defaults + "text/plain=a.desktop\n"},
        // A reader may take any of the type's lines (the last one, for some): Dokrano leads each.
        {defaults + "application/x-dokrano=a.desktop\napplication/x-dokrano = b.desktop;\n",
         defaults + "application/x-dokrano=dokrano.desktop;a.desktop\napplication/x-dokrano = dokrano.desktop;b.desktop;\n"},
        {defaults + "application/x-dokrano=dokrano.desktop;\n[Added Associations]\n" + defaults + "application/x-dokrano=b.desktop\n",
         defaults + "application/x-dokrano=dokrano.desktop;\n[Added Associations]\n" + defaults +
             "application/x-dokrano=dokrano.desktop;b.desktop\n",
         defaults + "[Added Associations]\n" + defaults + "application/x-dokrano=b.desktop\n"},
        // The key of another type, however alike, is not Dokrano's.
        {defaults + "application/x-dokrano2=dokrano.desktop\n",
         defaults + "application/x-dokrano2=dokrano.desktop\napplication/x-dokrano=dokrano.desktop;\n"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MimeAppsWithDefault(c.Text, kType, kApp), c.With) << c.Text;
        EXPECT_EQ(MimeAppsWithDefault(c.With, kType, kApp), c.With) << c.Text;
        EXPECT_EQ(MimeAppsWithout(c.With, kType, kApp), c.Back.value_or(c.Text)) << c.Text;
    }
}

TEST(MimeApps, TakingOutLeavesLinesThatDoNotNameItByteForByte) {
    const std::string text = "[Default Applications]\napplication/x-dokrano=other.desktop\r\n"
                             "application/x-dokrano = other.desktop ; x.desktop;;\n"
                             "application/x-dokrano2=dokrano.desktop\n"
                             "[Added Associations]\napplication/x-dokrano=a.desktop;dokrano.desktop\n"
                             "application/x-dokrano=dokrano.desktop;dokrano.desktop;\n";
    EXPECT_EQ(MimeAppsWithout(text, kType, kApp),
              "[Default Applications]\napplication/x-dokrano=other.desktop\r\n"
              "application/x-dokrano = other.desktop ; x.desktop;;\n"
              "application/x-dokrano2=dokrano.desktop\n"
              "[Added Associations]\napplication/x-dokrano=a.desktop\n");
}

} // namespace
} // namespace zk
