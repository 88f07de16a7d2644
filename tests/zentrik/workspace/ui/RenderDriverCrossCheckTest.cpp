#include "../DataTableFixture.h"
#include "../PageFixtures.h"
#include "QtTestSupport.h"
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/DB.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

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
    const std::string farScroll = "--scroll takes a column of at most 255 and a row of at most 16777216";
    const std::pair<const char*, std::string> cases[] = {
        {"", "no page given"},
        {"page.alp", "give one of --png, --wmf and --pdf"},
        {"page.alp --png a.png --wmf b.wmf", "give one of"},
        {"page.alp --png a.png --png b.png", "--png given twice"},
        {"page.alp --size 10x10 --size 20x20 --png a.png", "--size given twice"},
        {"page.alp --view data --view algorithm --png a.png", "--view given twice"},
        {"page.alp --scroll 1,1 --png a.png --scroll 2,2", "--scroll given twice"},
        {"page.alp --size 10 --png a.png", "--size takes two numbers"},
        {"page.alp --scroll 1,x --png a.png", "--scroll takes two numbers"},
        {"page.alp --bogus --png a.png", "unknown option --bogus"},
        {"page.alp --view tables --png a.png", "--view takes algorithm or data"},
        {"page.alp --size 16385x10 --png a.png", "--size must be at most 16384x16384"},
        {"page.alp --size 30000x30000 --png a.png", "--size must be at most 16384x16384"},
        {"page.alp --scroll 2147483647,0 --png a.png", farScroll},
        {"page.alp --scroll 256,0 --png a.png", farScroll},
        {"page.alp --view data --scroll 0,2147483647 --png a.png", farScroll},
        {"page.alp --scroll 0,16777217 --png a.png", farScroll},
    };
    for (const auto& [arguments, message] : cases) {
        const auto run = test::RunCommand(kRender + " " + arguments);
        EXPECT_EQ(run.ExitCode, 2) << arguments << "\n" << run.Output;
        EXPECT_NE(run.Output.find(message), std::string::npos) << arguments << "\n" << run.Output;
        EXPECT_NE(run.Output.find("usage: zentrik-render"), std::string::npos) << arguments;
    }
}

// The driver's arguments are its own: an output named as an option of the Qt library is
// written under that name, and the options after it still count.
TEST(RenderDriver, AnOutputNamedAsAQtOptionIsAnOutput) {
    const fs::path folder = test::FreshTestFolder();
    WritePaintedPage(folder);
    const auto run =
        test::RunCommand("cd " + test::Quoted(folder) + " && " + kRender + " painted.alp --png -platform --size 64x48");
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(QImage(QString::fromStdString((folder / "-platform").string()), "PNG").size(), QSize(64, 48));
}

// The farthest places the arguments allow paint an empty view of the largest size.
TEST(RenderDriver, TheFarthestScrollAndLargestSizeAreWhite) {
    const fs::path folder = test::FreshTestFolder();
    const fs::path page = WritePaintedPage(folder);
    for (const char* arguments : {"--size 16384x1 --scroll 255,16777216", "--size 1x16384 --view data --scroll 0,16777216"}) {
        const fs::path png = folder / "far.png";
        const auto run = test::RunCommand(kRender + " " + test::Quoted(page) + " " + arguments + " --png " + test::Quoted(png));
        ASSERT_EQ(run.ExitCode, 0) << arguments << "\n" << run.Output;
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_FALSE(image.isNull()) << arguments;
        EXPECT_EQ(image.size().width() * image.size().height(), 16384) << arguments;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) != QColor(Qt::white)) FAIL() << arguments << " ink at " << x << "," << y;
    }
}

// The page is read as the other drivers read theirs: a device, a pipe or a folder is
// refused at once with the same message, and nothing is written.
TEST(RenderDriver, ReadsOnlyARegularFileOfBoundedSize) {
    const fs::path folder = test::FreshTestFolder();
    const fs::path fifo = folder / "page.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path large = folder / "large.alp";
    test::WriteFileBytes(large, "");
    fs::resize_file(large, 100'000'000);  // sparse
    const std::pair<fs::path, std::string> cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {fifo, fifo.string() + ": not a regular file"},
        {folder, folder.string() + ": not a regular file"},
        {large, large.string() + ": larger than 64 MiB"},
        {folder / "missing.alp", (folder / "missing.alp").string() + ": No such file or directory"},
    };
    for (const auto& [input, message] : cases) {
        const fs::path out = folder / "out.png";
        const auto run = test::RunCommand("timeout 20 " + kRender + " " + test::Quoted(input) + " --png " +
                                          test::Quoted(out) + " </dev/null");
        EXPECT_EQ(run.ExitCode, 1) << input << "\n" << run.Output;
        EXPECT_NE(run.Output.find("zentrik-render: " + message), std::string::npos) << run.Output;
        EXPECT_FALSE(fs::exists(out)) << input;
    }
}

// An output that is the page, however it is named, is refused before anything is written.
TEST(RenderDriver, RefusesToWriteOverItsPage) {
    const fs::path folder = test::FreshTestFolder();
    const fs::path page = WritePaintedPage(folder);
    const std::string original = test::ReadFileBytes(page);
    fs::create_symlink(page.filename(), folder / "link.alp");
    const auto entries = [&] {
        std::vector<std::pair<fs::path, fs::file_type>> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.emplace_back(entry.path(), entry.symlink_status().type());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = entries();
    for (const char* kind : {"png", "pdf", "wmf"}) {
        for (const fs::path& out : {page.filename(), fs::path(".") / page.filename(), page, fs::path("link.alp")}) {
            SCOPED_TRACE(std::string(kind) + " to " + out.string());
            test::WriteFileBytes(page, original);  // each case on the whole page
            const auto run = test::RunCommand("cd " + test::Quoted(folder) + " && " + kRender + " painted.alp --" + kind +
                                              " " + test::Quoted(out));
            EXPECT_EQ(run.ExitCode, 1) << run.Output;
            EXPECT_NE(run.Output.find("zentrik-render: filesystem error: would replace an input"), std::string::npos)
                << run.Output;
            EXPECT_TRUE(test::ReadFileBytes(page) == original) << "the page was replaced";
            EXPECT_EQ(entries(), before);
        }
    }
}

// A picture of a private page is private too, whatever the umask lets new files be.
TEST(RenderDriver, AnOutputIsNoMoreOpenThanItsPage) {
    const fs::path folder = test::FreshTestFolder();
    const fs::path page = WritePaintedPage(folder);
    fs::permissions(page, fs::perms::owner_read | fs::perms::owner_write);
    for (const char* kind : {"png", "pdf", "wmf"}) {
        SCOPED_TRACE(kind);
        const fs::path out = folder / (std::string("out.") + kind);
        const auto run = test::RunCommand("cd " + test::Quoted(folder) + " && umask 022 && " + kRender +
                                          " painted.alp --" + kind + " " + test::Quoted(out));
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        EXPECT_EQ(fs::status(out).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Every output goes to a new file of the driver's own and then replaces OUT: a link planted
// beside OUT (where temporary files used to go) or at OUT itself leads nowhere.
TEST(RenderDriver, WritesNoFileThroughAPlantedLink) {
    const fs::path folder = test::FreshTestFolder();
    const fs::path page = WritePaintedPage(folder);
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path sentinel = elsewhere / "sentinel";
    test::WriteFileBytes(sentinel, "sentinel");
    const auto entries = [&] {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    };
    for (const char* kind : {"png", "wmf", "pdf"}) {
        for (const bool atTarget : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (atTarget ? " at the target" : " beside it"));
            const fs::path out = folder / (std::string("out") + (atTarget ? "1." : "2.") + kind);
            fs::path planted = out;
            if (!atTarget) planted += ".tmp~";
            fs::create_symlink(sentinel, planted);
            const auto before = entries();
            const auto run = test::RunCommand(kRender + " " + test::Quoted(page) + " --" + kind + " " + test::Quoted(out));
            ASSERT_EQ(run.ExitCode, 0) << run.Output;
            EXPECT_EQ(test::ReadFileBytes(sentinel), "sentinel");
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
            EXPECT_GT(fs::file_size(out), 100u);
            EXPECT_EQ(entries(), before + (atTarget ? 0 : 1)) << "nothing else is left";
        }
    }
    // A failed write leaves nothing behind: the printer cannot write into a folder in OUT's place.
    const auto before = entries();
    fs::create_directories(folder / "busy.pdf" / "inside");
    for (const char* kind : {"png", "wmf", "pdf"}) {
        const auto run = test::RunCommand(kRender + " " + test::Quoted(page) + " --" + kind + " " +
                                          test::Quoted(folder / "busy.pdf"));
        EXPECT_EQ(run.ExitCode, 1) << kind << "\n" << run.Output;
    }
    EXPECT_EQ(entries(), before + 1);
}

} // namespace
} // namespace zk
