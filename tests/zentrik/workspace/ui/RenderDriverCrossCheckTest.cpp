#include "../DataTableFixture.h"
#include "../PageFixtures.h"
#include "QtTestSupport.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/DB.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

const std::string kRender = std::string(ZK_TOOLS_BINARY_DIR) + "/zentrik-render/zentrik-render";

fs::path WritePaintedPage(const fs::path& folder) {
    TDB db;
    TPg& page = test::PageOf(db, test::PaintedObjects());
    page.FileName = (folder / "painted.alp").string();
    page.SaveToFile(TDB::kDefaultVersionText);
    return page.FileName;
}

TEST(RenderDriver, WritesPngWmfAndPdf) {
    const fs::path folder = test::FreshTestFolder();
    const fs::path page = WritePaintedPage(folder);

    const fs::path png = folder / "page.png";
    auto run = test::RunCommand(kRender + " " + test::Quoted(page) + " --size 640x400 --scroll 1,0 --png " +
                                test::Quoted(png));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_EQ(image.size(), QSize(640, 400));
    // The scroll origin moves the vertex "Start" at column 6 to x = 90; its line runs down
    // the lower half of row 1.
    EXPECT_EQ(image.pixelColor(90, 33), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(90, 24), QColor(Qt::white));

    const fs::path wmf = folder / "page.wmf";
    run = test::RunCommand(kRender + " " + test::Quoted(page) + " --wmf " + test::Quoted(wmf));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    run = test::RunCommand("wmf2svg -o " + test::Quoted(folder / "page.svg") + " " + test::Quoted(wmf));
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(test::ReadFileBytes(folder / "page.svg").find(">r16->WDTCR<"), std::string::npos);

    const fs::path pdf = folder / "page.pdf";
    run = test::RunCommand(kRender + " " + test::Quoted(page) + " --pdf " + test::Quoted(pdf));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    run = test::RunCommand("pdftotext " + test::Quoted(pdf) + " -");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("r16->WDTCR"), std::string::npos) << run.Output;
}

TEST(RenderDriver, DataViewGoesToPngWmfAndPdf) {
    const fs::path folder = test::FreshTestFolder();
    TDB db;
    TPg& pg = test::PageOf(db, test::PaintedObjects());
    test::FillBlock(pg.DataTable, {{0, {"Counter", "$60", "Byte"}}, {5, {"Limit", "100"}}});
    pg.FileName = (folder / "table.alp").string();
    pg.SaveToFile(TDB::kDefaultVersionText);
    const std::string page = test::Quoted(pg.FileName);

    const fs::path png = folder / "table.png";
    auto run = test::RunCommand(kRender + " " + page + " --view data --size 640x400 --png " + test::Quoted(png));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const QImage image(QString::fromStdString(png.string()));
    EXPECT_EQ(image.pixelColor(600, 5), QColor(192, 192, 192)) << "the first section's band";
    EXPECT_EQ(image.pixelColor(600, 27), QColor(Qt::white)) << "its heads row";

    const fs::path wmf = folder / "table.wmf";
    run = test::RunCommand(kRender + " " + page + " --view data --wmf " + test::Quoted(wmf));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    run = test::RunCommand("wmf2svg -o " + test::Quoted(folder / "table.svg") + " " + test::Quoted(wmf));
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const std::string svg = test::ReadFileBytes(folder / "table.svg");
    for (const char* text : {">SRAM:<", ">Counter<", ">Limit<"}) EXPECT_NE(svg.find(text), std::string::npos) << text;

    const fs::path pdf = folder / "table.pdf";
    run = test::RunCommand(kRender + " " + page + " --view data --pdf " + test::Quoted(pdf));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    run = test::RunCommand("pdftotext " + test::Quoted(pdf) + " -");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    for (const char* text : {"SRAM:", "Counter", "$60", "Limit", "100"})
        EXPECT_NE(run.Output.find(text), std::string::npos) << text << "\n" << run.Output;
    EXPECT_EQ(run.Output.find("r16->WDTCR"), std::string::npos) << "the algorithm is not printed";
}

TEST(RenderDriver, DamagedPageGivesTheLoadersMessage) {
    const fs::path folder = test::FreshTestFolder();
    test::Bytes records = test::RecordsOf(test::PaintedObjects());
    const size_t second = records[1] | records[2] << 8;
    records[second + 1] = 0xFF;  // the second record's length word
    test::WriteFile((folder / "damaged.alp").string(), test::PageFile(4, test::SampleBlock(), records));
    const auto run = test::RunCommand(kRender + " " + test::Quoted(folder / "damaged.alp") + " --png " +
                                      test::Quoted(folder / "out.png"));
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_NE(run.Output.find("Error in Database at address " + std::to_string(second)), std::string::npos)
        << run.Output;
    EXPECT_FALSE(fs::exists(folder / "out.png"));
}

TEST(RenderDriver, RefusesBadArguments) {
    for (const char* arguments : {"", "page.alp", "page.alp --png a.png --wmf b.wmf", "page.alp --size 10 --png a.png",
                                  "page.alp --scroll 1,x --png a.png", "page.alp --bogus --png a.png",
                                  "page.alp --view tables --png a.png"}) {
        const auto run = test::RunCommand(kRender + " " + arguments);
        EXPECT_EQ(run.ExitCode, 2) << arguments << "\n" << run.Output;
        EXPECT_NE(run.Output.find("usage: zentrik-render"), std::string::npos) << arguments;
    }
}

} // namespace
} // namespace zk
