#include "common/IniFile.h"

#include "common/CodePage.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace zk {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = test::FreshTestFolder();
        path_ = dir_ / "project.ini";
    }

    void WriteRaw(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
    }

    std::string ReadRaw() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
    fs::path path_;
};

using Names = std::vector<std::string>;

TEST_F(IniFileTest, MissingFileIsEmpty) {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("MainWindow", "Left", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("Pages", "Count", 7), 7);
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(ini.SectionExists("MainWindow"));
    EXPECT_EQ(ini.Text(), "");
}

TEST_F(IniFileTest, SavesWithCrLfAndReadsBack) {
    const std::string cyrillic = CodePage::FromUtf8("Порт Б: вывод");
    {
        TIniFile ini(path_);
        ini.WriteInteger("MainWindow", "Left", -8);
        ini.WriteInteger("MainWindow", "Top", 20);
        ini.WriteString("Pages", "Page1", "second page.al");
        ini.WriteBool("\\ Port B", "Show bits", true);
        ini.WriteString("\\ Port B", "Caption", cyrillic);
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadRaw(), "[MainWindow]\r\nLeft=-8\r\nTop=20\r\n"
                         "\r\n[Pages]\r\nPage1=second page.al\r\n"
                         "\r\n[\\ Port B]\r\nShow bits=1\r\nCaption=" + cyrillic + "\r\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadSections(), (Names{"MainWindow", "Pages", "\\ Port B"}));
    EXPECT_EQ(ini.ReadInteger("MainWindow", "Left", 0), -8);
    EXPECT_EQ(ini.ReadString("Pages", "Page1", ""), "second page.al");
    EXPECT_TRUE(ini.ReadBool("\\ Port B", "Show bits", false));
    EXPECT_EQ(ini.ReadString("\\ Port B", "Caption", ""), cyrillic);

    // a second save of what was read gives the same bytes
    const std::string first = ReadRaw();
    ini.UpdateFile();
    EXPECT_EQ(ReadRaw(), first);
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCase) {
    TIniFile ini(path_);
    ini.WriteString("MainWindow", "Width", "640");
    ini.WriteString("MAINWINDOW", "WIDTH", "800");
    ini.WriteString(CodePage::FromUtf8("Окно ЁЖ"), CodePage::FromUtf8("Ширина"), "5");
    EXPECT_EQ(ini.ReadSections(), (Names{"MainWindow", CodePage::FromUtf8("Окно ЁЖ")}));
    EXPECT_EQ(ini.ReadSection("mainwindow"), Names{"Width"});  // first spelling kept
    EXPECT_EQ(ini.ReadString("mainWindow", "width", ""), "800");
    EXPECT_EQ(ini.ReadString(CodePage::FromUtf8("окно ёж"), CodePage::FromUtf8("ШИРИНА"), ""), "5");
    EXPECT_TRUE(ini.ValueExists("MAINwindow", "wIdTh"));
    EXPECT_TRUE(ini.SectionExists("mainwindow"));
}

TEST_F(IniFileTest, SectionsAndKeysStayInWrittenOrder) {
    TIniFile ini(path_);
    for (const char* section : {"Zeta", "Alpha", "Mid"})
        for (const char* key : {"z", "a", "m"}) ini.WriteString(section, key, section);
    ini.WriteString("Zeta", "a", "again");  // overwriting keeps the key's place
    EXPECT_EQ(ini.ReadSections(), (Names{"Zeta", "Alpha", "Mid"}));
    EXPECT_EQ(ini.ReadSection("Zeta"), (Names{"z", "a", "m"}));
    using Values = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.ReadSectionValues("Zeta"), (Values{{"z", "Zeta"}, {"a", "again"}, {"m", "Zeta"}}));
}

TEST_F(IniFileTest, ErasedSectionIsRewrittenAtTheEnd) {
    WriteRaw("[MainWindow]\r\nLeft=1\r\nTop=2\r\n[Pages]\r\nCount=1\r\n[Chip]\r\nType=AT90S2313\r\n");
    TIniFile ini(path_);
    ini.EraseSection("mainwindow");
    EXPECT_FALSE(ini.SectionExists("MainWindow"));
    EXPECT_EQ(ini.ReadString("MainWindow", "Left", "gone"), "gone");
    ini.WriteInteger("MainWindow", "Width", 5);
    EXPECT_EQ(ini.ReadSections(), (Names{"Pages", "Chip", "MainWindow"}));
    EXPECT_EQ(ini.ReadSection("MainWindow"), Names{"Width"});
    ini.UpdateFile();
    EXPECT_EQ(ReadRaw(), "[Pages]\r\nCount=1\r\n\r\n[Chip]\r\nType=AT90S2313\r\n\r\n[MainWindow]\r\nWidth=5\r\n");
}

TEST_F(IniFileTest, DeleteKeyAndExistence) {
    TIniFile ini(path_);
    ini.WriteString("S", "a", "1");
    ini.WriteString("S", "b", "");
    EXPECT_TRUE(ini.ValueExists("S", "b"));
    EXPECT_EQ(ini.ReadString("S", "b", "default"), "");
    ini.DeleteKey("S", "A");
    EXPECT_FALSE(ini.ValueExists("S", "a"));
    EXPECT_EQ(ini.ReadSection("S"), Names{"b"});
    ini.DeleteKey("S", "b");
    EXPECT_FALSE(ini.SectionExists("S"));  // a section without keys does not count
    EXPECT_EQ(ini.ReadSections(), Names{"S"});
    ini.DeleteKey("Nowhere", "x");
    ini.EraseSection("Nowhere");
}

TEST_F(IniFileTest, ReadsLfCrLfBlanksAndComments) {
    WriteRaw("; written by hand\n"
             "top = level\r\n"
             "\n"
             "  [ \\ Port B ]  trailing\r\n"
             "  Bit 0 name   =   Clock out  \r\n"
             "; about bit 1\n"
             "Bit 1 name=\r\n"
             "flag\n"
             "\t\r\n"
             "[Quotes]\n"
             "double=\"  padded  \"\n"
             "single='x'\n"
             "lonely=\"\n"
             "mixed=\"x'\n"
             "[Last]\r\n"
             "end=no newline");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadSections(), (Names{"\\ Port B", "Quotes", "Last"}));
    EXPECT_EQ(ini.ReadString("\\ Port B", "Bit 0 name", ""), "Clock out");
    EXPECT_EQ(ini.ReadString("\\ port b", "bit 1 NAME", "default"), "");
    EXPECT_EQ(ini.ReadSection("\\ Port B"), (Names{"Bit 0 name", "Bit 1 name", "flag"}));
    EXPECT_EQ(ini.ReadString("\\ Port B", "flag", "none"), "none");  // a key without "=" has no value
    EXPECT_EQ(ini.ReadString("Quotes", "double", ""), "  padded  ");
    EXPECT_EQ(ini.ReadString("Quotes", "single", ""), "x");
    EXPECT_EQ(ini.ReadString("Quotes", "lonely", ""), "\"");
    EXPECT_EQ(ini.ReadString("Quotes", "mixed", ""), "\"x'");
    EXPECT_EQ(ini.ReadString("Last", "end", ""), "no newline");
    EXPECT_EQ(ini.ReadString("", "top", "none"), "none");

    // comments and the lines before the first section survive a save
    ini.UpdateFile();
    EXPECT_EQ(ReadRaw(), "; written by hand\r\ntop=level\r\n"
                         "\r\n[\\ Port B]\r\nBit 0 name=Clock out\r\n; about bit 1\r\nBit 1 name=\r\nflag\r\n"
                         "\r\n[Quotes]\r\ndouble=\"  padded  \"\r\nsingle='x'\r\nlonely=\"\r\nmixed=\"x'\r\n"
                         "\r\n[Last]\r\nend=no newline\r\n");
}

// Names are trimmed as the profile functions trim them; a value, a file name most of all,
// reads back as it was written, also from the file and after the next save.
TEST_F(IniFileTest, WrittenNamesAreTrimmedAndValuesReadBackByteForByte) {
    TIniFile ini(path_);
    ini.WriteString("  \\ Port B ", "  Bit name ", "two  words");
    EXPECT_EQ(ini.ReadSections(), Names{"\\ Port B"});
    EXPECT_EQ(ini.ReadSection("\\ Port B"), Names{"Bit name"});
    const std::pair<std::string, std::string> values[] = {
        {"two  words", "two  words"},      {" lead.alg", "\" lead.alg\""}, {"trail.alg ", "\"trail.alg \""},
        {"\tx\x1A", "\"\tx\x1A\""},       {"  ", "\"  \""},               {"\"q\"", "\"\"q\"\""},
        {"'q'", "\"'q'\""},                {"\"", "\""},                    {"\"x'", "\"x'"},
        {"", ""},                          {"a = b", "a = b"},              {"\xC8\xEC\xFF \xFF", "\xC8\xEC\xFF \xFF"},
    };
    int n = 0;
    for (const auto& [value, stored] : values) ini.WriteString("Files", "File" + std::to_string(n++), value);
    ini.UpdateFile();
    const std::string text = ReadRaw();
    n = 0;
    for (const auto& [value, stored] : values) {
        SCOPED_TRACE(value);
        const std::string key = "File" + std::to_string(n++);
        EXPECT_NE(text.find("\r\n" + key + "=" + stored + "\r\n"), std::string::npos) << text;
        EXPECT_EQ(ini.ReadString("Files", key, "none"), value);
        TIniFile again(path_);
        EXPECT_EQ(again.ReadString("Files", key, "none"), value);
        again.UpdateFile();
        EXPECT_EQ(TIniFile(path_).ReadString("Files", key, "none"), value);
    }
}

TEST_F(IniFileTest, DuplicateSectionsAndEmptyNames) {
    WriteRaw("[A]\nx=1\n[a]\nx=2\ny=3\n[]\nz=4\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");      // the first section answers
    EXPECT_EQ(ini.ReadString("A", "y", "none"), "none");
    ini.UpdateFile();
    EXPECT_EQ(TIniFile(path_).ReadString("A", "x", ""), "1");
    EXPECT_EQ(ReadRaw(), "[A]\r\nx=1\r\n\r\n[a]\r\nx=2\r\ny=3\r\n\r\n[]\r\nz=4\r\n");
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("A", "y", "none"), "none");
    EXPECT_EQ(ini.Text(), "[]\r\nz=4\r\n");
}

TEST_F(IniFileTest, Integers) {
    const std::pair<const char*, int32_t> cases[] = {
        {"12", 12},         {"-5", -5},         {"+7", 7},           {"0x1F", 31},
        {"0X1f", 31},       {"$FF", 255},       {"0xFFFFFFFF", -1},  {"-0x10", -16},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {" 42 ", 42}, {"\"42\"", 42},
        {"007", 7},
        // garbage gives the default
        {"2147483648", 99}, {"0x100000000", 99}, {"12abc", 99}, {"", 99}, {"0x", 99},
        {"-", 99},          {"1 2", 99},        {"0x1G", 99},        {"abc", 99},
    };
    // As the file holds them.
    for (const auto& [text, value] : cases) {
        WriteRaw(std::string("[N]\r\nv=") + text + "\r\n");
        EXPECT_EQ(TIniFile(path_).ReadInteger("N", "v", 99), value) << '"' << text << '"';
    }
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("N", "missing", -3), -3);
    ini.WriteString("N", "v", " 42 ");
    EXPECT_EQ(ini.ReadInteger("N", "v", 99), 42);

    const std::pair<const char*, bool> bools[] = {{"1", true}, {"0", false}, {"2", true}, {"0x0", false}, {"yes", true}};
    for (const auto& [text, value] : bools) {
        ini.WriteString("B", "v", text);
        EXPECT_EQ(ini.ReadBool("B", "v", true), value) << text;
    }
    ini.WriteString("B", "v", "no");
    EXPECT_FALSE(ini.ReadBool("B", "v", false));
    ini.WriteBool("B", "w", false);
    EXPECT_EQ(ini.ReadString("B", "w", ""), "0");
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldNotReadBack) {
    TIniFile ini(path_);
    EXPECT_THROW(ini.WriteString("S", "k", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "k", "cr\r"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "k", std::string("nul\0", 4)), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "  ", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", ";k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "[k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("", "k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S\n[T]", "k", "v"), std::invalid_argument);
    EXPECT_EQ(ini.Text(), "");
}

TEST_F(IniFileTest, FailedSaveReportsAndKeepsTheOldFile) {
    TIniFile missingFolder(dir_ / "no such folder" / "project.ini");
    missingFolder.WriteString("S", "k", "v");
    try {
        missingFolder.UpdateFile();
        FAIL() << "saving into a missing folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no such folder/project.ini"), std::string::npos) << e.what();
    }

    WriteRaw("[Old]\r\nkept=1\r\n");
    TIniFile ini(path_);
    ini.WriteString("New", "k", "v");
    // a folder where the file would go makes the final rename fail
    const fs::path blocked = dir_ / "blocked.ini";
    TIniFile onFolder(blocked);
    onFolder.WriteString("S", "k", "v");
    fs::create_directories(blocked / "inside");
    EXPECT_THROW(onFolder.UpdateFile(), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));

    // a file that cannot grow makes the write fail
    {
        const test::TFileSizeLimit limit(8);
        EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
    }
    EXPECT_EQ(ReadRaw(), "[Old]\r\nkept=1\r\n");

    // no temporary file is left beside the target after a failed save
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
    // a link planted where the temporary file once went is not followed
    fs::path planted = path_;
    planted += ".tmp~";
    test::WriteFileBytes(dir_ / "sentinel", "sentinel");
    fs::create_symlink(dir_ / "sentinel", planted);
    ini.UpdateFile();
    EXPECT_EQ(test::ReadFileBytes(dir_ / "sentinel"), "sentinel");
    EXPECT_EQ(TIniFile(path_).ReadString("New", "k", ""), "v");
    EXPECT_EQ(TIniFile(path_).ReadString("Old", "kept", ""), "1");
}

// What the reader refuses is named with the reason.
TEST_F(IniFileTest, UnreadableFileIsReported) {
    ASSERT_EQ(mkfifo((dir_ / "pipe.ini").c_str(), 0600), 0);
    WriteRaw("");
    fs::resize_file(path_, 100'000'000);
    const std::pair<fs::path, std::string> cases[] = {{dir_, "not a regular file"},
                                                      {dir_ / "pipe.ini", "not a regular file"},
                                                      {path_, "larger than 64 MiB"}};
    for (const auto& [file, reason] : cases) {
        try {
            TIniFile ini(file);
            ADD_FAILURE() << file << " read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read the file \"" + file.string() + "\": " + reason);
        }
    }
}

} // namespace
} // namespace zk
