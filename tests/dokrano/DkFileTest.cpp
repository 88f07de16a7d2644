#include "dokrano/DkFile.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

// Bytes from hex pairs; blanks and '|' only separate fields for the reader.
std::string Hex(std::string_view text) {
    std::string bytes;
    std::string pair;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        pair += c;
        if (pair.size() == 2) {
            bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
            pair.clear();
        }
    }
    return bytes;
}

// One item block with title byte T, C children, default fields and no texts.
std::string Block(char title, int children) {
    std::string block = Hex("28000000 00000000 00000000 ffffffff ffffffff 00 00 00 000000 00000000 "
                            "00000000 00000000");
    block += static_cast<char>(children);
    block += Hex("000000 01");
    return block + title;
}

const std::string EveryField = Hex(
    "29000000 | ffffffff 05000000 07000000 feffffff | 02 | 03 | 01 | 000000 | 78563412 |"
    "02000000 | 03000000 | 00000000 | 02 4869 | 7b78 | 7b797d");

// A record 3 bytes longer than its fields, one child: the 3 bytes are read with the record and
// skipped again after the children.
const std::string LongRecord = Hex(
    "2b000000 | 00000000 00000000 ffffffff ffffffff | 00 | 04 | 02 | 0a0b0c | 00000000 |"
    "02000000 | 00000000 | 01000000 | 01 54 | aabbcc | 6f6b") + Block('c', 0) + Hex("ddeeff");

struct TByteCase {
    const char* name;
    std::string bytes;
    std::function<void(const TDocumentTree&)> check;
};

TEST(DkFileTest, HandWrittenStreamsReadAsLaidOutAndWriteBackUnchanged) {
    const TByteCase cases[] = {
        {"empty document", Hex("00000000"), [](const TDocumentTree& tree) { EXPECT_TRUE(tree.Items().empty()); }},
        {"empty texts have no bytes", Hex("01000000") + Block('A', 0),
         [](const TDocumentTree& tree) {
             const TDocumentItem& item = tree.Item({0});
             EXPECT_EQ(item.Title, "A");
             EXPECT_EQ(item.Body, "");
             EXPECT_EQ(item.TitleRTF, "");
             EXPECT_EQ(item.ImageIndex, 0);
             EXPECT_EQ(item.SelectedIndex, 0);
             EXPECT_EQ(item.StateIndex, -1);
             EXPECT_EQ(item.OverlayIndex, -1);
             EXPECT_EQ(item.Expanded, 0);
         }},
        {"every field", Hex("01000000") + EveryField,
         [](const TDocumentTree& tree) {
             const TDocumentItem& item = tree.Item({0});
             EXPECT_EQ(item.ImageIndex, -1);
             EXPECT_EQ(item.SelectedIndex, 5);
             EXPECT_EQ(item.StateIndex, 7);
             EXPECT_EQ(item.OverlayIndex, -2);
             EXPECT_EQ(item.CheckBoxKind, 2);
             EXPECT_TRUE(item.Checked);
             EXPECT_TRUE(item.Grayed);
             EXPECT_EQ(item.Expanded, 1);
             EXPECT_EQ(item.NodeValue, 0x12345678);
             EXPECT_EQ(item.Title, "Hi");
             EXPECT_EQ(item.Body, "{x");
             EXPECT_EQ(item.TitleRTF, "{y}");
         }},
        {"three levels", Hex("01000000") + Block('1', 1) + Block('2', 1) + Block('3', 0),
         [](const TDocumentTree& tree) {
             EXPECT_EQ(tree.Count(), 3u);
             EXPECT_EQ(tree.Item({0, 0, 0}).Title, "3");
             EXPECT_EQ(SubtreeLevels(tree.Item({0})), 3u);
         }},
        {"siblings after a subtree", Hex("02000000") + Block('a', 2) + Block('b', 0) + Block('c', 0) + Block('d', 0),
         [](const TDocumentTree& tree) {
             EXPECT_EQ(tree.Item({0, 1}).Title, "c");
             EXPECT_EQ(tree.Item({1}).Title, "d");
         }},
    };
    for (const TByteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TDocumentTree tree = LoadFromStream(c.bytes);
        c.check(tree);
        EXPECT_EQ(SaveToStream(tree), c.bytes);
    }
}

// A record longer than its fields is read as far as the record buffer goes (294 bytes); the
// rest of its size is skipped after its children. Such records are written back with their
// fields alone.
TEST(DkFileTest, RecordsLongerThanTheirFieldsAreSkippedAfterTheChildren) {
    const std::string beyondBuffer = Hex("2c010000 | 00000000 00000000 ffffffff ffffffff | 00 | 00 | 00 | 000000 | 00000000 |"
                                         "02000000 | 00000000 | 00000000 | 01 55") +
                                     std::string(254, '\x11') + "ok" + std::string(300 - 40, '\x22');
    const struct {
        const char* name;
        std::string bytes;
        size_t count;
    } cases[] = {
        {"3 bytes more, a child", Hex("02000000") + LongRecord + Block('d', 0), 3},
        {"beyond the buffer", Hex("02000000") + beyondBuffer + Block('d', 0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TDocumentTree tree = LoadFromStream(c.bytes);
        const TDocumentItem& item = tree.Item({0});
        EXPECT_EQ(item.Body, "ok");
        EXPECT_EQ(tree.Count(), c.count);
        EXPECT_EQ(tree.Item({1}).Title, "d") << "the sibling follows the skipped bytes";
        const std::string saved = SaveToStream(tree);
        EXPECT_EQ(saved.substr(4, 4), Hex("28000000")) << "the record's own size";
        EXPECT_EQ(SaveToStream(LoadFromStream(saved)), saved);
    }
    const TDocumentTree tree = LoadFromStream(Hex("01000000") + LongRecord);
    const TDocumentItem& item = tree.Item({0});
    EXPECT_EQ(item.Title, "T");
    EXPECT_EQ(item.Children.at(0).Title, "c");
    EXPECT_EQ(item.OtherStateBits, 4);
    EXPECT_FALSE(item.Checked);
    EXPECT_EQ(item.Expanded, 2);
    EXPECT_EQ(item.Reserved, (std::array<uint8_t, 3>{0x0a, 0x0b, 0x0c}));
    // The skipped bytes must be there.
    EXPECT_THROW(LoadFromStream(Hex("01000000") + LongRecord.substr(0, LongRecord.size() - 1)), EDkFormat);
}

TEST(DkFileTest, WritingCutsTitlesAndReadingCutsTextsAtTheirFirstZero) {
    TDocumentTree tree;
    TDocumentItem item;
    item.Title = std::string(300, 'z');
    tree.Insert({}, 0, item);
    EXPECT_EQ(SaveToStream(tree), Hex("01000000 26010000 00000000 00000000 ffffffff ffffffff 00 00 00 000000 "
                                      "00000000 00000000 00000000 00000000 ff") +
                                      std::string(255, 'z'));

    const TDocumentTree read = LoadFromStream(Hex("01000000 28000000 00000000 00000000 ffffffff ffffffff 00 00 00 "
                                                  "000000 00000000 03000000 02000000 00000000 01 41 610062 0063"));
    EXPECT_EQ(read.Item({0}).Body, "a");
    EXPECT_EQ(read.Item({0}).TitleRTF, "");
}

TEST(DkFileTest, NegativeTextLengthsReadAsEmptyAndBytesAfterTheLastItemAreIgnored) {
    const std::string bytes = Hex("01000000 28000000 00000000 00000000 ffffffff ffffffff 00 00 00 000000 "
                                  "00000000 ffffffff 00000080 00000000 01 41 deadbeef");
    const TDocumentTree tree = LoadFromStream(bytes);
    EXPECT_EQ(tree.Item({0}).Body, "");
    EXPECT_EQ(tree.Item({0}).TitleRTF, "");
    EXPECT_EQ(tree.Count(), 1u);
}

TEST(DkFileTest, DamagedStreamsAreRefusedWithTheOffset) {
    const std::string deep = Hex("01000000") + Block('1', 1) + Block('2', 0);
    struct {
        const char* name;
        std::string bytes;
        size_t offset;
    } cases[] = {
        {"nothing", "", 0},
        {"negative root count", Hex("ffffffff"), 0},
        {"huge root count", Hex("ffffff7f") + Block('A', 0), 0},
        {"two roots, one there", Hex("02000000") + Block('A', 0), 0},
        {"record size below 39", Hex("01000000 26000000") + std::string(60, '\0'), 4},
        {"negative record size", Hex("01000000 ffffffff") + std::string(60, '\0'), 4},
        {"record past the end", Hex("01000000 ffffff7f") + std::string(60, '\0'), 8},
        {"title longer than the record", [] {
             std::string b = Hex("01000000") + Block('A', 0);
             b[4 + 4 + 38] = 2;
             return b;
         }(), 8},
        {"body past the end", [] {
             std::string b = Hex("01000000") + Block('A', 0);
             b[4 + 4 + 26] = 5;
             return b + "abc";
         }(), 48},
        {"negative child count", [] {
             std::string b = Hex("01000000") + Block('A', 0);
             b[4 + 4 + 34 + 3] = char(0x80);
             return b;
         }(), 48},
        {"more children than bytes", deep.substr(0, deep.size() - 2), 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LoadFromStream(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EDkFormat& error) {
            EXPECT_EQ(error.Offset(), c.offset) << error.what();
        }
    }
}

TEST(DkFileTest, EveryPrefixOfAFileIsRefused) {
    const std::string whole = Hex("03000000") + EveryField + Block('1', 1) + Block('2', 1) + Block('3', 0) + LongRecord;
    ASSERT_EQ(LoadFromStream(whole).Count(), 6u);
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_THROW(LoadFromStream(std::string_view(whole).substr(0, size)), EDkFormat) << size;
}

std::string Chain(size_t levels) {
    std::string bytes = Hex("01000000");
    for (size_t level = 1; level <= levels; ++level) bytes += Block('L', level < levels ? 1 : 0);
    return bytes;
}

TEST(DkFileTest, TreesDeeperThanAThousandLevelsAreRefused) {
    const TDocumentTree deepest = LoadFromStream(Chain(MaxItemLevels));
    EXPECT_EQ(SubtreeLevels(deepest.Items()[0]), MaxItemLevels);
    EXPECT_EQ(SaveToStream(deepest), Chain(MaxItemLevels));
    EXPECT_THROW(LoadFromStream(Chain(2000)), EDkFormat);

    TDocumentTree tree = deepest;
    const TItemPath bottom(MaxItemLevels, 0);
    EXPECT_THROW(tree.Insert(bottom, 0, TDocumentItem{}), std::length_error);
    TDocumentItem twoLevels;
    twoLevels.Children.emplace_back();
    const TItemPath nextToLast(MaxItemLevels - 1, 0);
    EXPECT_THROW(tree.Insert(nextToLast, 0, twoLevels), std::length_error);
    EXPECT_NO_THROW(tree.Insert(nextToLast, 1, TDocumentItem{}));
}

TEST(DkFileTest, ModelInsertsAndNumbersItems) {
    TDocumentTree tree;
    for (const char* title : {"Введение", "Требования"}) {
        TDocumentItem item;
        item.Title = title;
        tree.Insert({}, tree.Items().size(), item);
    }
    for (const char* title : {"a", "b", "c"}) {
        TDocumentItem item;
        item.Title = title;
        tree.Insert({1}, tree.Item({1}).Children.size(), item);
    }
    EXPECT_EQ(ItemNumberTitle(tree, {1, 2}), "2.3. c");
    EXPECT_EQ(ItemNumberTitle(tree, {0}), "1. Введение");
    EXPECT_THROW(ItemNumberTitle(tree, {1, 3}), std::out_of_range);
    EXPECT_THROW(tree.Insert({0}, 1, TDocumentItem{}), std::out_of_range);
    EXPECT_THROW(tree.Insert({5}, 0, TDocumentItem{}), std::out_of_range);
}

TEST(DkFileTest, SavingReplacesTheFileAndAFailedSaveKeepsTheOldOne) {
    const fs::path dir = test::FreshTestFolder();
    const fs::path file = dir / "spec.dk";
    TDocumentTree tree;
    TDocumentItem item;
    item.Title = "A";
    item.Body = "{\\rtf1 body}";
    tree.Insert({}, 0, item);
    SaveToFile(tree, file);
    EXPECT_EQ(LoadFromFile(file).Item({0}).Body, "{\\rtf1 body}");

    {
        const test::TFileSizeLimit limit(2);
        EXPECT_THROW(SaveToFile(TDocumentTree{}, file), fs::filesystem_error);
    }
    EXPECT_EQ(test::ReadFileBytes(file), SaveToStream(tree));
    EXPECT_THROW(LoadFromFile(dir / "missing.dk"), std::system_error);
}

} // namespace
} // namespace zk::dokrano
