// The dokrano-tool driver, run as a program.
#include "dokrano/DkFile.h"
#include "dokrano/ui/RtfDocument.h"
#include "tests/support/Command.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextDocument>

#include <sys/stat.h>
#include <sys/wait.h>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

struct TRun {
    int exit = -1;
    std::string output;
};

TRun Tool(const std::string& arguments) {
    const std::string command = std::string(ZK_TOOLS_BINARY_DIR) + "/dokrano-tool/dokrano-tool " + arguments + " 2>&1";
    TRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string RawCyrillicBody = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \xcf\xf0\xe8\xe2\xe5\xf2\\par}";
const std::string MetafileGroup = "{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750\n010009000003}";

fs::path SampleDocument(const fs::path& dir) {
    TDocumentTree tree;
    TDocumentItem first;
    first.Title = "\xc2\xe2\xe5\xe4\xe5\xed\xe8\xe5"; // "Введение"
    first.Body = RawCyrillicBody;
    TDocumentItem child;
    child.Title = "Picture";
    child.Body = "{\\rtf1\\ansi " + MetafileGroup + " after\\par}";
    first.Children.push_back(child);
    tree.Insert({}, 0, first);
    const fs::path path = dir / "sample.dk";
    SaveToFile(tree, path);
    return path;
}

TEST(DokranoToolTest, DumpShowsTheOutlineFieldsAndBodyText) {
    const fs::path dir = test::FreshTestFolder();
    const TRun run = Tool("dump " + SampleDocument(dir).string());
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("1 top-level items, 2 in all\n1. Введение\n  images 0 0 -1 -1, kind 0"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  | Привет\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("  1.1. Picture\n"), std::string::npos) << run.output;
}

TEST(DokranoToolTest, RoundTripKeepsBodiesAndReencodingKeepsPictureGroups) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path sample = SampleDocument(dir);
    ASSERT_EQ(Tool("roundtrip " + sample.string() + " " + (dir / "same.dk").string()).exit, 0);
    EXPECT_EQ(test::ReadFileBytes(dir / "same.dk"), test::ReadFileBytes(sample));

    ASSERT_EQ(Tool("roundtrip --reencode " + sample.string() + " " + (dir / "new.dk").string()).exit, 0);
    const TDocumentTree tree = LoadFromFile(dir / "new.dk");
    EXPECT_NE(tree.Item({0, 0}).Body.find(MetafileGroup), std::string::npos) << tree.Item({0, 0}).Body;
    QTextDocument document;
    ReadRtfDocument(tree.Item({0}).Body, document);
    EXPECT_EQ(document.toPlainText(), QString::fromUtf8("Привет")) << "the final \\par opens no paragraph";
}

// An HTML page named as its picture would be: the picture takes another name, in every route.
TEST(DokranoToolTest, HtmlNamedLikeItsPictureKeepsThePicture) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path sample = SampleDocument(dir);
    for (const std::string route : {"export @ 1.1. --html", "export @ 1.1. --html-css", "assemble @ --html",
                                    "assemble @ --html-css"}) {
        SCOPED_TRACE(route);
        const fs::path out = dir / "out";
        fs::remove_all(out);
        fs::create_directory(out);
        std::string command = route;
        command.replace(command.find('@'), 1, sample.string());
        ASSERT_EQ(Tool(command + " " + (out / "img1.png").string()).exit, 0);
        const std::string html = test::ReadFileBytes(out / "img1.png");
        EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(html.find("<img src=\"img2.png\""), std::string::npos) << html;
        EXPECT_FALSE(QImage(QString::fromStdString((out / "img2.png").string())).isNull());
    }
}

// The error stream holds the tool's own words alone: the items whose bodies failed to load,
// without Qt's notes (it warns when XDG_RUNTIME_DIR is not set, say).
TEST(DokranoToolTest, TheErrorStreamHoldsTheToolsWordsAlone) {
    const fs::path dir = test::FreshTestFolder();
    TDocumentTree tree;
    TDocumentItem good, broken;
    good.Title = "Good";
    good.Body = "{\\rtf1\\ansi good text\\par}";
    broken.Title = "Broken";
    broken.Body = "not RTF";
    tree.Items() = {good, broken};
    SaveToFile(tree, dir / "two.dk");
    const std::string tool = std::string(ZK_TOOLS_BINARY_DIR) + "/dokrano-tool/dokrano-tool";
    const struct {
        std::string arguments;
        std::string errors;
    } cases[] = {
        {"export '" + (dir / "two.dk").string() + "' 1 --txt '" + (dir / "one.txt").string() + "'", ""},
        {"assemble '" + (dir / "two.dk").string() + "' --pdf '" + (dir / "two.pdf").string() + "'",
         "Ошибка загрузки: 2. Broken\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const test::TCommandRun run =
            test::RunCommandStatus("env -u XDG_RUNTIME_DIR " + tool + " " + c.arguments + " 2>&1 >/dev/null");
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Output, c.errors);
    }
}

TEST(DokranoToolTest, ExportsOneItemAndReportsFailuresByExitCode) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path sample = SampleDocument(dir);
    EXPECT_EQ(Tool("export " + sample.string() + " 1 --txt " + (dir / "one.txt").string()).exit, 0);
    EXPECT_EQ(test::ReadFileBytes(dir / "one.txt"), "\xcf\xf0\xe8\xe2\xe5\xf2");
    EXPECT_EQ(Tool("export " + sample.string() + " 1.1. --html " + (dir / "one.html").string()).exit, 0);
    EXPECT_TRUE(fs::exists(dir / "img1.png"));

    test::WriteFileBytes(dir / "damaged.dk", test::ReadFileBytes(sample).substr(0, 30));
    const struct {
        std::string arguments;
        int exit;
    } cases[] = {
        {"", 2},
        {"dump", 2},
        {"frobnicate x", 2},
        {"export " + sample.string() + " 1 --pdf x", 2},
        {"export " + sample.string() + " 1..2 --txt x", 2},
        {"export " + sample.string() + " 0 --txt x", 2},
        {"dump " + (dir / "damaged.dk").string(), 1},
        {"dump " + (dir / "missing.dk").string(), 1},
        {"export " + sample.string() + " 2 --txt " + (dir / "x.txt").string(), 1},
        {"roundtrip " + sample.string() + " " + (dir / "no" / "such" / "dir.dk").string(), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Tool(c.arguments).exit, c.exit) << c.arguments;
}

// Every verb refuses to write over its input, and reads only regular files of bounded size:
// a device, a pipe or a folder is refused at once instead of read for ever or waited on.
TEST(DokranoToolTest, RefusesAnOutputThatIsTheInputAndInputsThatAreNoRegularFiles) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path sample = SampleDocument(dir);
    const std::string original = test::ReadFileBytes(sample);
    fs::create_symlink(sample, dir / "link.dk");
    test::WriteFileBytes(dir / "source.txt", "= 1 A\n<p>a</p>\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.dk");
    const std::string in = sample.string(), link = (dir / "link.dk").string(), out = (dir / "out").string();
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"assemble " + in + " --txt " + in, "would replace an input"},
        {"assemble " + in + " --pdf " + link, "would replace an input"},
        {"assemble " + in + " --html " + link, "would replace an input"},
        {"export " + in + " 1 --rtf " + link, "would replace an input"},
        {"roundtrip " + in + " " + in, "would replace an input"},
        {"roundtrip --reencode " + link + " " + in, "would replace an input"},
        {"build-template " + (dir / "source.txt").string() + " " + (dir / "source.txt").string(), "would replace an input"},
        {"dump /dev/zero", "not a regular file"},
        {"dump " + (dir / "fifo").string(), "not a regular file"},
        {"dump " + (dir / "folder.dk").string(), "not a regular file"},
        {"assemble " + (dir / "fifo").string() + " --pdf " + out, "not a regular file"},
        {"build-template " + (dir / "fifo").string() + " " + out, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const TRun run = Tool(c.arguments);
        EXPECT_EQ(run.exit, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_EQ(test::ReadFileBytes(sample), original);
    EXPECT_EQ(test::ReadFileBytes(dir / "source.txt"), "= 1 A\n<p>a</p>\n");
    EXPECT_FALSE(fs::exists(out));
}

// The document is the word after the verb (after roundtrip's --reencode), whatever it is named
// (as an option of the Qt library too): the output takes its mode from that document and may
// replace any other file.
TEST(DokranoToolTest, TakesTheDocumentByItsPlace) {
    const fs::path dir = test::FreshTestFolder();
    fs::rename(SampleDocument(dir), dir / "-x.dk");
    fs::permissions(dir / "-x.dk", fs::perms::owner_read | fs::perms::owner_write);
    fs::copy_file(dir / "-x.dk", dir / "-reverse");
    test::WriteFileBytes(dir / "1", "no document");
    const fs::perms open = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(dir / "1", open);
    const std::string tool = std::string(ZK_TOOLS_BINARY_DIR) + "/dokrano-tool/dokrano-tool ";
    for (const char* arguments : {"export -x.dk 1 --txt out.txt", "assemble -x.dk --txt out.txt",
                                  "roundtrip --reencode -x.dk out.txt", "roundtrip -reverse out.txt",
                                  "export -reverse 1 --txt out.txt"}) {
        SCOPED_TRACE(arguments);
        test::WriteFileBytes(dir / "out.txt", "older");
        fs::permissions(dir / "out.txt", open);
        const test::TCommandRun run = test::RunCommandStatus("cd '" + dir.string() + "' && " + tool + arguments + " 2>&1");
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(test::ReadFileBytes(dir / "out.txt"), "older");
        EXPECT_EQ(fs::status(dir / "out.txt").permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

// The page and its pictures are one group: a page that cannot be written leaves no picture.
TEST(DokranoToolTest, AFailedHtmlExportWritesNoPicture) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path sample = SampleDocument(dir);
    fs::create_directories(dir / "h" / "x.html");
    for (const char* kind : {"--html", "--html-css"}) {
        const TRun run = Tool("assemble " + sample.string() + " " + kind + " " + (dir / "h" / "x.html").string());
        EXPECT_EQ(run.exit, 1) << run.output;
        EXPECT_NE(run.output.find("Is a directory"), std::string::npos) << run.output;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "h"), fs::directory_iterator()), 1);
    ASSERT_EQ(Tool("assemble " + sample.string() + " --html " + (dir / "h" / "y.html").string()).exit, 0);
    EXPECT_TRUE(fs::exists(dir / "h" / "img1.png"));
}

// A link planted beside the output, where temporary files used to go, leads nowhere.
TEST(DokranoToolTest, WritesNoFileThroughAPlantedLink) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path sample = SampleDocument(dir);
    test::WriteFileBytes(dir / "sentinel", "sentinel");
    for (const auto& [arguments, out] : {std::pair{"roundtrip " + sample.string() + " ", dir / "copy.dk"},
                                        {"export " + sample.string() + " 1 --rtf ", dir / "item.rtf"}}) {
        fs::path planted = out;
        planted += ".tmp~";
        fs::create_symlink(dir / "sentinel", planted);
        const TRun run = Tool(arguments + out.string());
        EXPECT_EQ(run.exit, 0) << run.output;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out))) << out;
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "sentinel"), "sentinel");
}

// The pictures a template's source names are read as every input: no output replaces one,
// and a pipe in a picture's place is left out at once, as a name that leads nowhere.
TEST(DokranoToolTest, PicturesOfATemplateAreReadAsEveryInput) {
    const fs::path dir = test::FreshTestFolder();
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((dir / "pic.png").string())));
    const std::string picture = test::ReadFileBytes(dir / "pic.png");
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    test::WriteFileBytes(dir / "source.txt", "= 1 A\n<p>a<img src=\"pic.png\"></p>\n= 1 B\n<p>b<img src=\"fifo.png\"></p>\n");
    const std::string tool = "cd '" + dir.string() + "' && timeout 20 " + std::string(ZK_TOOLS_BINARY_DIR) +
                             "/dokrano-tool/dokrano-tool build-template source.txt ";

    const test::TCommandRun refused = test::RunCommandStatus(tool + "pic.png 2>&1");
    EXPECT_EQ(refused.Status, 1) << refused.Output;
    EXPECT_NE(refused.Output.find("would replace an input"), std::string::npos) << refused.Output;
    EXPECT_EQ(test::ReadFileBytes(dir / "pic.png"), picture);

    const test::TCommandRun built = test::RunCommandStatus(tool + "t.dk 2>&1");
    ASSERT_EQ(built.Status, 0) << built.Output;
    const TDocumentTree tree = LoadFromFile(dir / "t.dk");
    ASSERT_EQ(tree.Items().size(), 2u);
    EXPECT_NE(tree.Item({0}).Body.find("\\pict"), std::string::npos);
    EXPECT_EQ(tree.Item({1}).Body.find("\\pict"), std::string::npos);
}

TEST(DokranoToolTest, BuildsATemplateFromItsSource) {
    const fs::path dir = test::FreshTestFolder();
    test::WriteFileBytes(dir / "source.txt",
                         "# a comment\n= 1+ Введение\n<p>Текст <b>введения</b>.</p>\n= 2 Подраздел\n<ul><li>один</li></ul>\n"
                         "= 1 Второй\n<p>Ещё</p>\n");
    ASSERT_EQ(Tool("build-template " + (dir / "source.txt").string() + " " + (dir / "t.dk").string()).exit, 0);
    const TDocumentTree tree = LoadFromFile(dir / "t.dk");
    ASSERT_EQ(tree.Items().size(), 2u);
    EXPECT_EQ(tree.Item({0}).Expanded, 1);
    EXPECT_EQ(tree.Item({1}).Expanded, 0);
    EXPECT_EQ(tree.Item({0, 0}).Title, "\xcf\xee\xe4\xf0\xe0\xe7\xe4\xe5\xeb");
    QTextDocument title;
    ReadRtfDocument(tree.Item({0, 0}).TitleRTF, title);
    EXPECT_EQ(title.toPlainText(), QString::fromUtf8("1.1. Подраздел"));

    test::WriteFileBytes(dir / "bad.txt", "= 1 A\n= 3 C\n");
    const TRun bad = Tool("build-template " + (dir / "bad.txt").string() + " " + (dir / "bad.dk").string());
    EXPECT_EQ(bad.exit, 1);
    EXPECT_NE(bad.output.find("line 2: level 3 after level 1"), std::string::npos) << bad.output;
    EXPECT_FALSE(fs::exists(dir / "bad.dk"));
}

} // namespace
} // namespace zk::dokrano
