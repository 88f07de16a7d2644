// dokrano-tool assemble on both templates against LibreOffice, poppler and tidy.
#include "common/DataDir.h"
#include "dokrano/DkFile.h"
#include "dokrano/ui/Paginator.h"
#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>
#include <optional>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

const std::string Tool = std::string(ZK_TOOLS_BINARY_DIR) + "/dokrano-tool/dokrano-tool";
const char* const Templates[] = {"data_dk", "data_site"};
const char* const Options[] = {"--rtf", "--utxt", "--html", "--html-css", "--pdf"};

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A line cut at the last blank within Width, as a reader of 80 columns would.
QStringList Wrapped(const QString& line, int width = 80) {
    QStringList out;
    qsizetype at = 0;
    while (line.size() - at > width) {
        const qsizetype blank = line.lastIndexOf(' ', at + width);
        if (blank <= at) {
            out << line.mid(at, width);
            at += width;
        } else {
            out << line.mid(at, blank - at);
            at = blank + 1;
        }
    }
    return out << line.mid(at);
}

QStringList NonEmpty(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty()) out << line.trimmed();
    return out;
}

struct TWord {
    double xMin, yMin, xMax, yMax;
    QString text;
};

// The words of each page of a PDF as pdftotext places them, in points.
std::vector<std::vector<TWord>> Words(const fs::path& pdf) {
    const test::TCommandRun run = test::RunCommandStatus("pdftotext -bbox " + Quoted(pdf) + " -");
    EXPECT_EQ(run.Status, 0);
    std::vector<std::vector<TWord>> pages;
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (const QString& line : QString::fromStdString(run.Output).split('\n')) {
        if (line.contains("<page ")) pages.emplace_back();
        const QRegularExpressionMatch match = word.match(line);
        if (match.hasMatch() && !pages.empty())
            pages.back().push_back({match.captured(1).toDouble(), match.captured(2).toDouble(),
                                    match.captured(3).toDouble(), match.captured(4).toDouble(), match.captured(5)});
    }
    return pages;
}

TEST(AssemblyCrossCheck, ToolOutputsAgreeWithLibreOfficePopplerAndTidy) {
    const fs::path dir = test::FreshTestFolder();
    std::map<std::string, int> pageCounts;
    std::string rtfs;
    for (const char* name : Templates) {
        const fs::path in = DataDirectory() / (std::string(name) + ".dk");
        for (const char* option : Options) {
            const test::TCommandRun run = test::RunCommandStatus(Tool + " assemble " + Quoted(in) + " " + option + " " +
                                                                 Quoted(dir / (name + std::string(option))));
            ASSERT_EQ(run.Status, 0) << name << option << "\n" << run.Output;
            if (std::string(option) == "--pdf") pageCounts[name] = std::stoi(run.Output);
        }
        rtfs += " " + Quoted(dir / (name + std::string("--rtf")));
    }

    // One LibreOffice call reads both RTF files; it names its output after the input.
    const test::TCommandRun office = test::RunCommandStatus(
        "soffice -env:UserInstallation=file://" + (dir / "profile").string() +
        " --headless --infilter=Rich\\ Text\\ Format --convert-to 'txt:Text (encoded):UTF8' --outdir " +
        Quoted(dir / "office") + rtfs + " 2>&1");
    ASSERT_EQ(office.Status, 0) << office.Output;

    for (const char* name : Templates) {
        SCOPED_TRACE(name);
        // Our text puts a table's cells on one line and wraps at 80 columns; LibreOffice gives
        // each cell and each paragraph a line of its own.
        const std::string theirs = test::ReadFileBytes(dir / "office" / (name + std::string("--rtf.txt")));
        QStringList theirLines;
        for (const QString& line : QString::fromUtf8(theirs).remove(QChar::ByteOrderMark).split('\n'))
            theirLines << Wrapped(QString(line).remove('\r'));
        const std::string ours = test::ReadFileBytes(dir / (name + std::string("--utxt")));
        ASSERT_EQ(ours.substr(0, 2), "\xff\xfe");
        const QString ourText = QString::fromUtf16(reinterpret_cast<const char16_t*>(ours.data() + 2), qsizetype(ours.size() - 2) / 2);
        const QStringList ourLines = ourText.split(QRegularExpression("[\t\r\n]"));
        EXPECT_EQ(NonEmpty(theirLines).join('\n').toStdString(), NonEmpty(ourLines).join('\n').toStdString());

        for (const char* html : {"--html", "--html-css"}) {
            const test::TCommandRun tidy = test::RunCommandStatus("tidy -q -e " + Quoted(dir / (name + std::string(html))) + " 2>&1");
            EXPECT_LE(tidy.Status, 1) << html << "\n" << tidy.Output;
            EXPECT_EQ(tidy.Output, "") << html;
        }

        const fs::path pdf = dir / (name + std::string("--pdf"));
        const test::TCommandRun info = test::RunCommandStatus("pdfinfo " + Quoted(pdf));
        ASSERT_EQ(info.Status, 0);
        EXPECT_NE(info.Output.find("Pages:           " + std::to_string(pageCounts[name]) + "\n"), std::string::npos)
            << info.Output;
        EXPECT_NE(info.Output.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info.Output;

        const double point = 72 / 25.4; // points per millimetre
        const double right = (210 - RightMarginMm) * point, bottom = (297 - BottomMarginMm) * point;
        const std::vector<std::vector<TWord>> pages = Words(pdf);
        ASSERT_EQ(int(pages.size()), pageCounts[name]);
        double left = 1e9;
        for (const TWord& word : pages[0]) left = std::min(left, word.xMin);
        EXPECT_NEAR(left, LeftMarginMm * point, 0.5);
        EXPECT_NEAR(pages[0].front().yMin, TopMarginMm * point, 1.5) << "the title is the first line";
        for (size_t k = 0; k < pages.size(); ++k) {
            SCOPED_TRACE(k + 1);
            QStringList below; // the words reaching below the text area: the page number alone
            for (const TWord& word : pages[k]) {
                if (word.yMax <= bottom + 1) continue;
                below << word.text;
                EXPECT_GE(word.yMin, bottom) << "wholly below the text area";
                EXPECT_NEAR(word.xMax, right, 0.5) << "ending at the text's right edge";
                EXPECT_LE(word.xMax, right + 0.1);
            }
            EXPECT_EQ(below, QStringList{QString::number(k + 1)});
        }
    }
}

// Where a word lies on the first page it appears on, or nothing.
std::optional<TWord> Find(const std::vector<std::vector<TWord>>& pages, const QString& text) {
    for (const std::vector<TWord>& page : pages)
        for (const TWord& word : page)
            if (word.text == text) return word;
    return std::nullopt;
}

// Bodies whose first paragraph is centred, indented or set off the right edge, and text that
// names no font: our PDF sets each word where LibreOffice sets it reading our RTF, on A4.
TEST(AssemblyCrossCheck, BodyFormatsAndPageAgreeWithLibreOffice) {
    const fs::path dir = test::FreshTestFolder();
    const std::string head = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Times New Roman;}"
                             "{\\f1\\fcharset204 Arial;}}";
    const std::pair<const char*, std::string> bodies[] = {
        {"A", head + "\\pard\\qc\\f1 Centrum\\par\\pard\\f1 sinistrum\\par}"},
        {"B", head + "\\pard\\li1440\\fi720\\f1 Indentum\\par}"},
        {"C", head + "\\pard\\qr\\ri4000\\f1 Dextrum\\par}"},
        {"D", head + "\\pard\\li2880 Romanum\\par}"},
    };
    TDocumentTree tree;
    for (const auto& [title, body] : bodies) {
        TDocumentItem item;
        item.Title = title;
        item.Body = body;
        tree.Items().push_back(item);
    }
    SaveToFile(tree, dir / "formats.dk");
    for (const char* option : {"--rtf", "--pdf"}) {
        const test::TCommandRun run = test::RunCommandStatus(Tool + " assemble " + Quoted(dir / "formats.dk") + " " +
                                                             option + " " + Quoted(dir / (std::string("formats") + option)));
        ASSERT_EQ(run.Status, 0) << option << "\n" << run.Output;
    }
    fs::copy_file(dir / "formats--rtf", dir / "formats.rtf");
    const test::TCommandRun office = test::RunCommandStatus(
        "soffice -env:UserInstallation=file://" + (dir / "profile").string() + " --headless --convert-to pdf --outdir " +
        Quoted(dir / "office") + " " + Quoted(dir / "formats.rtf") + " 2>&1");
    ASSERT_EQ(office.Status, 0) << office.Output;
    const test::TCommandRun info = test::RunCommandStatus("pdfinfo " + Quoted(dir / "office" / "formats.pdf"));
    EXPECT_TRUE(QString::fromStdString(info.Output).contains(QRegularExpression(R"(Page size: +595[.\d]* x 841\.89 pts \(A4\))")))
        << info.Output;

    const std::vector<std::vector<TWord>> ours = Words(dir / "formats--pdf"), theirs = Words(dir / "office" / "formats.pdf");
    const double point = 72 / 25.4, left = LeftMarginMm * point, right = (210 - RightMarginMm) * point;
    const struct {
        const char* word;
        double xMin; // where it starts, or 0 where only LibreOffice says
    } words[] = {
        {"Centrum", 0}, {"sinistrum", left}, {"Indentum", left + 72 + 36}, {"Dextrum", 0}, {"Romanum", left + 144},
    };
    for (const auto& w : words) {
        SCOPED_TRACE(w.word);
        const std::optional<TWord> our = Find(ours, w.word), their = Find(theirs, w.word);
        ASSERT_TRUE(our && their);
        EXPECT_NEAR(our->xMin, their->xMin, 1.5);
        EXPECT_NEAR(our->xMax, their->xMax, 1.5) << "the same font";
        if (w.xMin > 0) {
            EXPECT_NEAR(our->xMin, w.xMin, 1);
        }
    }
    EXPECT_NEAR(Find(ours, "Dextrum")->xMax, right - 200, 1);
}

// Bodies of one-line paragraphs around the lengths that fill a page: every page of the PDF holds
// text besides its number, and the last holds the last line.
TEST(AssemblyCrossCheck, NoPageHoldsNothingButItsNumber) {
    const fs::path dir = test::FreshTestFolder();
    const double bottom = (297 - BottomMarginMm) * 72 / 25.4;
    for (const int lines : {1, 36, 37, 38, 90, 91, 92}) {
        SCOPED_TRACE(lines);
        std::string body = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Times New Roman;}}";
        for (int i = 1; i <= lines; ++i) body += "\\pard line " + std::to_string(i) + "\\par";
        TDocumentTree tree;
        TDocumentItem item;
        item.Title = "Item";
        item.Body = body + "}";
        tree.Items().push_back(item);
        const fs::path dk = dir / (std::to_string(lines) + ".dk"), pdf = dir / (std::to_string(lines) + ".pdf");
        SaveToFile(tree, dk);
        const test::TCommandRun run = test::RunCommandStatus(Tool + " assemble " + Quoted(dk) + " --pdf " + Quoted(pdf));
        ASSERT_EQ(run.Status, 0) << run.Output;
        const std::vector<std::vector<TWord>> pages = Words(pdf);
        ASSERT_EQ(int(pages.size()), std::stoi(run.Output));
        for (size_t k = 0; k < pages.size(); ++k) {
            QStringList text;
            for (const TWord& word : pages[k])
                if (word.yMax <= bottom + 1) text << word.text;
            EXPECT_FALSE(text.isEmpty()) << "page " << k + 1;
            if (k + 1 == pages.size()) {
                EXPECT_EQ(text.mid(text.size() - 2), QStringList({"line", QString::number(lines)}));
            }
        }
    }
}

} // namespace
} // namespace zk::dokrano
