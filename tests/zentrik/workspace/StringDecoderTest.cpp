/*
 * Checks the decoder that reads byte-translation tables from a folder and rewrites a string in
 * place through them. Each test writes table files into a fresh folder, decodes through the
 * fixture by table name, and then checks one of three things: the result, the number of cached
 * tables, or the message caught when a table cannot be used. Together they fix the line syntax of
 * a table, the error text that names the file and the bad line, the rule that only fully read
 * tables are cached, lookup without regard to case, and the refusal of names that leave the folder
 * or reach something that is not a regular file.
 */
#include "ScannerTesting.h"
#include "zentrik/workspace/StringDecoder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zk {
namespace {

namespace fs = std::filesystem;
using scanner_testing::CatchMessage;
using scanner_testing::WriteFileBytes;

// Position c holds byte c for every value 0..255. Decoding this string therefore shows the whole
// table at once: position c of the result is what byte c becomes.
std::string AllBytes() {
    std::string s;
    for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

class StringDecoderTest : public testing::Test {
protected:
    // Every fixture gets its own empty table folder, with a "sub" folder inside it that the
    // name-refusal test uses.
    static fs::path FreshFolder() {
        const fs::path root = scanner_testing::FreshTestFolder();
        fs::create_directories(root / "tables" / "sub");
        return root / "tables";
    }

    // Decodes a copy and returns it, because TStringDecoder::Decode rewrites its argument in
    // place.
    std::string Decode(const std::string& name, std::string text) {
        decoder_.Decode(name, text);
        return text;
    }

    // The parentheses hold the offending line, a reason for refusing the file, or nothing when the
    // file is missing.
    std::string BadTableText(const std::string& fileName, const std::string& line) const {
        return "Can not open file: \"" + (folder_ / fileName).string() + "\". (" + line + ")";
    }

    // folder_ is declared before decoder_, so it is initialised first and the decoder is built on
    // the fresh folder.
    fs::path folder_ = FreshFolder();
    TStringDecoder decoder_{folder_};
};

TEST_F(StringDecoderTest, MappingsInBothNotations) {
    // Either side may be two hex digits, in either case, or one quoted character. The line
    // "\"\"\"=27" maps the quote character itself. Text after a space that follows a mapping is
    // ignored, blank CRLF and LF lines are skipped, and the last line needs no line end.
    WriteFileBytes(folder_ / "t.dcd",
                   "41=42\r\n"
                   "\"a\"=\"b\"\r\n"
                   "c8=E9 a note after the mapping\r\n"
                   "\r\n"
                   "\n"
                   "\"\"\"=27\n"
                   "00=2E");  // no line end after the last line
    // Bytes the table does not name keep their own value.
    std::string expected = AllBytes();
    expected['A'] = 'B';
    expected['a'] = 'b';
    expected[0xC8] = static_cast<char>(0xE9);
    expected['"'] = '\'';
    expected[0] = '.';
    EXPECT_EQ(Decode("t", AllBytes()), expected);
}

TEST_F(StringDecoderTest, EmptyFileIsTheIdentity) {
    WriteFileBytes(folder_ / "same.dcd", "");
    EXPECT_EQ(Decode("same", AllBytes()), AllBytes());
}

TEST_F(StringDecoderTest, MalformedLinesNameTheFileAndTheLine) {
    // Each line breaks the syntax in one way: spaces around '=', a missing side, one hex digit, a
    // non-hex digit, an unclosed or two-character literal, a wrong separator, or a leading space.
    const std::vector<std::string> lines = {
        "41 = 42", "41", "41=", "4=42", "G1=42", "41=4G", "\"a=42", "\"ab\"=42", "=42", "41-42", " 41=42", "41=\"",
        "41=\"b",
    };
    for (const std::string& line : lines) {
        // The valid first line shows that the message quotes the bad line, not the first line of
        // the file.
        WriteFileBytes(folder_ / "bad.dcd", "30=31\r\n" + line + "\r\n");
        const auto raised = CatchMessage([&] { Decode("bad", "0"); });
        ASSERT_TRUE(raised.Raised) << line;
        EXPECT_EQ(raised.Index, 3) << line;
        EXPECT_EQ(raised.Text, BadTableText("bad.dcd", line)) << line;
    }
}

TEST_F(StringDecoderTest, MissingFileHasAnEmptyLinePart) {
    const auto raised = CatchMessage([&] { Decode("none", "x"); });
    EXPECT_EQ(raised.Index, 3);
    EXPECT_EQ(raised.Text, BadTableText("none.dcd", ""));
}

// What the reader refuses in a table's place is named with the reason, at once.
TEST_F(StringDecoderTest, AFileTheReaderRefusesGivesTheReason) {
    // Reading a FIFO waits for a writer, so this test only finishes if the decoder refuses the
    // pipe before reading from it.
    ASSERT_EQ(mkfifo((folder_ / "pipe.dcd").c_str(), 0600), 0);
    fs::create_directory(folder_ / "Folder.dcd");
    WriteFileBytes(folder_ / "large.dcd", "");
    // Makes a 100,000,000-byte file without writing data, which is above the 64 MiB
    // (67,108,864-byte) limit.
    fs::resize_file(folder_ / "large.dcd", 100'000'000);
    const struct {
        const char* Name;
        const char* File;
        const char* Reason;
    } cases[] = {{"pipe", "pipe.dcd", "not a regular file"},
                 {"folder", "Folder.dcd", "not a regular file"},
                 {"large", "large.dcd", "larger than 64 MiB"}};
    for (const auto& c : cases) {
        const auto raised = CatchMessage([&] { Decode(c.Name, "x"); });
        EXPECT_EQ(raised.Text, BadTableText(c.File, c.Reason)) << c.Name;
    }
}

// A table that failed is not kept half-read: every use reads it again and reports
// the error until the file is mended.
TEST_F(StringDecoderTest, FailedTableIsNotCached) {
    // The first line is valid, so a decoder that kept the half-read table would turn 'A' into 'B'
    // on the second attempt.
    WriteFileBytes(folder_ / "t.dcd", "41=42\r\nbroken\r\n");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto raised = CatchMessage([&] { Decode("t", "A"); });
        EXPECT_TRUE(raised.Raised) << attempt;
        EXPECT_EQ(decoder_.TableCount(), 0);
    }
    // Once the file is rewritten, the next use reads it again and caches it.
    WriteFileBytes(folder_ / "t.dcd", "41=43\r\n");
    EXPECT_EQ(Decode("t", "A"), "C");
    EXPECT_EQ(decoder_.TableCount(), 1);
}

TEST_F(StringDecoderTest, TableIsReadOnceAndKept) {
    WriteFileBytes(folder_ / "t.dcd", "41=42\r\n");
    // After the first load the table comes from memory. Rewriting or deleting the file changes
    // nothing, and "t.dcd" finds the same cached entry as "t".
    EXPECT_EQ(Decode("t", "A"), "B");
    WriteFileBytes(folder_ / "t.dcd", "41=43\r\n");
    EXPECT_EQ(Decode("t", "A"), "B");
    EXPECT_EQ(Decode("t.dcd", "A"), "B");
    fs::remove(folder_ / "t.dcd");
    EXPECT_EQ(Decode("t", "AA"), "BB");
    EXPECT_EQ(decoder_.TableCount(), 1);
}

TEST_F(StringDecoderTest, NamesAreFoundWithoutRegardToCase) {
    // A bare name gets ".dcd" added, and the file is matched whatever the case of its name.
    WriteFileBytes(folder_ / "KOI8R.DCD", "41=42\r\n");
    EXPECT_EQ(Decode("koi8r", "A"), "B");
    WriteFileBytes(folder_ / "Table.TXT", "41=44\r\n");
    EXPECT_EQ(Decode("table.txt", "A"), "D");  // an extension of its own is kept
}

// Table names come from the program text: nothing outside the table folder is read.
TEST_F(StringDecoderTest, NamesThatLeaveTheFolderAreRefused) {
    // Both files exist, so each refusal comes from the name check rather than a missing file.
    WriteFileBytes(folder_.parent_path() / "outside.dcd", "41=42\r\n");
    WriteFileBytes(folder_ / "sub" / "inner.dcd", "41=42\r\n");
    for (const std::string name : {"../outside", "sub/inner", "sub\\inner", "..", "/etc/passwd", "./sub/inner"}) {
        const auto raised = CatchMessage([&] { Decode(name, "A"); });
        EXPECT_TRUE(raised.Raised) << name;
        EXPECT_EQ(raised.Index, 3) << name;
    }
    // A refused name never leaves a table in the cache.
    EXPECT_EQ(decoder_.TableCount(), 0);
}

TEST_F(StringDecoderTest, FolderInPlaceOfAFileIsRefused) {
    fs::create_directories(folder_ / "dir.dcd");
    EXPECT_TRUE(CatchMessage([&] { Decode("dir", "A"); }).Raised);
}

} // namespace
} // namespace zk
