#include "../PageFixtures.h"
#include "QtTestSupport.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/PageView.h"
#include "zentrik/workspace/ui/PrintView.h"

#include <QImage>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::SampleObject;

constexpr int kRows = 150;

// "R001" to "R150" down one chain at column 5, the vertex "Top" on row 0, a condition on row 2.
std::vector<test::TSampleObject> TallPage() {
    std::vector<test::TSampleObject> objects{SampleObject('V', 5, 0, "Top")};
    for (int row = 1; row <= kRows; ++row) {
        char text[16];
        std::snprintf(text, sizeof text, "R%03d", row);
        objects.push_back(row == 2 ? SampleObject('C', 5, row, "-=") : SampleObject('F', 5, row, text));
    }
    return objects;
}

std::string PdfText(const fs::path& pdf, int page) {
    const std::string p = std::to_string(page);
    return test::RunCommand("pdftotext -f " + p + " -l " + p + " " + test::Quoted(pdf) + " -").Output;
}

TEST(Print, TallPageGoesOnSeveralSheetsCutAtRows) {
    const fs::path folder = test::FreshTestFolder();
    const fs::path pdf = folder / "page.pdf";
    TDefaultColors settings;
    TDB db;
    test::PageOf(db, TallPage());
    TWPage page(settings);
    TAlgorithmView view(db, page);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setResolution(600);
    printer.setFullPage(true);
    PrintView(view, printer, 96);
    const int cell = 18 * 600 / 96;
    const int rowsPerSheet = printer.height() / cell;
    ASSERT_LT(rowsPerSheet, kRows);

    const auto info = test::RunCommand("pdfinfo " + test::Quoted(pdf));
    ASSERT_EQ(info.ExitCode, 0) << info.Output;
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info.Output, pages, std::regex(R"(Pages:\s+(\d+))"))) << info.Output;
    const int sheets = std::stoi(pages[1]);
    EXPECT_EQ(sheets, kRows / rowsPerSheet + 1);

    std::string all;
    for (int sheet = 1; sheet <= sheets; ++sheet) all += PdfText(pdf, sheet);
    for (const auto& object : TallPage()) {
        if (object.Text.empty()) continue;
        EXPECT_NE(all.find(object.Text), std::string::npos) << object.Text;
    }
    const std::string first = PdfText(pdf, 1), second = PdfText(pdf, 2);
    EXPECT_NE(first.find("Top"), std::string::npos);
    char last[16], next[16];
    std::snprintf(last, sizeof last, "R%03d", rowsPerSheet - 1);
    std::snprintf(next, sizeof next, "R%03d", rowsPerSheet);
    EXPECT_NE(first.find(last), std::string::npos) << "the sheet's last whole row";
    EXPECT_EQ(first.find(next), std::string::npos) << "no half row at the foot of a sheet";
    EXPECT_NE(second.find(next), std::string::npos);

    // At 96 dpi the hexagon on row 2 has the width it has on the screen: 4 cells of 18 pixels
    // scaled to the printer and back.
    const auto ppm = test::RunCommand("pdftoppm -r 96 -f 1 -l 1 -png " + test::Quoted(pdf) + " " +
                                      test::Quoted(folder / "sheet"));
    ASSERT_EQ(ppm.ExitCode, 0) << ppm.Output;
    fs::path png;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") png = entry.path();
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull()) << png;
    const int y = (2 * cell + cell / 2) * 96 / 600;
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    EXPECT_NEAR(right - left, 4.0 * cell * 96 / 600, 2.0) << left << " " << right;
    EXPECT_NEAR((left + right) / 2.0, 5.0 * cell * 96 / 600, 2.0);
}

} // namespace
} // namespace zk
