#include "PageFixtures.h"
#include "RecordingSink.h"
#include "tests/support/TestFiles.h"

#include "common/CodePage.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/Obj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace zk {
namespace {

using test::BlockBytes;
using test::Bytes;
using test::TRecordingSink;
namespace fs = std::filesystem;

class PageFileTest : public testing::Test {
protected:
    PageFileTest() : scope_(context_) { context_.Sink = &sink_; }

    // A page with the sample records and table, saved under Name in the folder.
    std::string SavedSample(const std::string& name) {
        TPg page;
        page.Algorithm.Assign(test::SampleRecords());
        page.DataTable.LoadFromBytes(test::SampleBlock());
        page.FileName = folder_ + "/" + name;
        page.SaveToFile(TDB::kDefaultVersionText);
        return page.FileName;
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = folder_ + "/" + name;
        test::WriteFile(path, bytes);
        return path;
    }
    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const EMessage& error) {
            return error.what();
        }
        return "(accepted)";
    }

    TMessageContext context_;
    TMessageScope scope_;
    TRecordingSink sink_;
    std::string folder_ = test::FreshTestFolder().string();
};

TEST(BufferTest, GrowsAndShrinksByWholeSteps) {
    TPCustom buffer(100);
    EXPECT_EQ(buffer.Capacity(), 100);
    EXPECT_EQ(buffer.Last(), -1);
    const Bytes bytes(150, 7);
    buffer.InsertBytes(0, bytes.data(), 150);
    EXPECT_EQ(buffer.Capacity(), 350);
    EXPECT_EQ(buffer.Size(), 150);
    EXPECT_TRUE(buffer.Changed);
    const uint8_t mark[2] = {1, 2};
    buffer.InsertBytes(10, mark, 2);
    EXPECT_EQ(buffer.Data()[10], 1);
    EXPECT_EQ(buffer.Data()[12], 7);
    buffer.DeleteBytes(0, 152);
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.Capacity(), 250);
    EXPECT_THROW(buffer.DeleteBytes(0, 1), std::out_of_range);
    EXPECT_THROW(buffer.InsertGap(1, 1), std::out_of_range);
}

TEST(UndoTest, NamedStepsMergeUntilEndedOrPopped) {
    struct Case {
        std::vector<std::string> pushes;
        int stored;
    } cases[] = {
        {{"Key", "Key", "Key", "Key", "Key"}, 1},
        {{"Key", "//", "Key"}, 2},
        {{"Key", "Move", "Key"}, 3},
        {{"", "", ""}, 3},
        {{"//", "//"}, 0},
        {{"Mirror", "//", "//", "Mirror", "Mirror"}, 2},
    };
    for (const Case& c : cases) {
        TUndo undo;
        for (const std::string& name : c.pushes) undo.Push(name, TUndoEntry{});
        EXPECT_EQ(undo.Count(), c.stored) << testing::PrintToString(c.pushes);
    }
    TUndo undo;
    undo.Push("Key", TUndoEntry{});
    ASSERT_TRUE(undo.Pop());
    undo.Push("Key", TUndoEntry{});
    EXPECT_EQ(undo.Count(), 1) << "after a pop the same name stores again";
    undo.Clear();
    EXPECT_TRUE(undo.IsEmpty());
    EXPECT_FALSE(undo.Pop());
}

TEST(UndoTest, RingKeepsTheLastFifty) {
    TP0 buffer;
    for (int i = 0; i < 60; ++i) {
        const uint8_t value = static_cast<uint8_t>(i);
        buffer.Assign(&value, 1);
        buffer.ScrollRow = i;
        buffer.PushUndo("step " + std::to_string(i), i, -i);
    }
    EXPECT_EQ(buffer.Undo.Count(), 50);
    int32_t offset = 0, caret = 0;
    for (int i = 59; i >= 10; --i) {
        ASSERT_TRUE(buffer.PopUndo(offset, caret)) << i;
        EXPECT_EQ(buffer.Data()[0], i);
        EXPECT_EQ(buffer.ScrollRow, i);
        EXPECT_EQ(offset, i);
        EXPECT_EQ(caret, -i);
    }
    EXPECT_FALSE(buffer.PopUndo(offset, caret));
    EXPECT_EQ(buffer.Data()[0], 10) << "an empty ring changes nothing";
    EXPECT_EQ(offset, 10);
}

// The block as it is written, checked like a loaded one.
bool IsSound(TPD& table) {
    const Bytes bytes = BlockBytes(table);
    return TPD::CheckBlock(bytes, table.Columns()) == std::optional<uint32_t>(bytes.size());
}

TEST(DataTableTest, NewBlockHasOneEmptyLinePerSection) {
    TPD table;
    const Bytes block = TPD::EmptyBlock(AvrColumnCounts());
    EXPECT_EQ(block.size(), 4u + 6 * 8 + 5 + 4 + 6 + 3 + 3 + 3);
    EXPECT_EQ(block[0], block.size());
    EXPECT_EQ(Bytes(table.Used().begin(), table.Used().end()), block);
    EXPECT_EQ(TPD::CheckBlock(block, AvrColumnCounts()), std::optional<uint32_t>(block.size()));
    EXPECT_EQ(table.CellOffset, 12);
    EXPECT_EQ(table.Section, 0);
    EXPECT_EQ(table.Line, 0);
    EXPECT_EQ(table.Column, 0);
}

TEST(DataTableTest, CellsAreWrittenTrimmedAndLinesAdded) {
    TPD table;
    table.LocateCell(2, 0, 3);
    EXPECT_EQ(table.WriteCell(" \t 12, 13 \r\n"), 6);
    EXPECT_EQ(table.CellText, "12, 13");
    table.InsertLineAfter();
    EXPECT_EQ(table.Line, 1);
    EXPECT_EQ(table.LineCount, 2);
    table.WriteCell("second");
    table.InsertLineBefore();
    EXPECT_EQ(table.Line, 1);
    table.LocateCell(2, -1, 0);
    EXPECT_EQ(table.Line, 2);
    EXPECT_EQ(table.CellText, "second");
    EXPECT_TRUE(IsSound(table));

    table.CellOffset = table.LineStart + 4 + 1;  // inside the cell: the next cell's start
    table.LocateOffset();
    EXPECT_EQ(table.Column, 1);
    EXPECT_EQ(table.Line, 2);
    EXPECT_EQ(table.Section, 2);

    // Deleting the only line of a section leaves one empty line at once.
    table.LocateCell(4, 0, 0);
    table.WriteCell("PD7");
    table.DeleteRange(table.LineStart, table.LineEnd() - 1);
    table.AddLines(-1);
    EXPECT_EQ(table.LineCount, 1);
    EXPECT_EQ(table.CellText, "");
    EXPECT_TRUE(IsSound(table));

    std::ostringstream out;
    table.WriteToFile(out);
    EXPECT_EQ(static_cast<uint8_t>(out.str()[0]), table.Size()) << "the length word is refreshed";
}

TEST(DataTableTest, DeclarationWalkVisitsEveryLine) {
    TPD table;
    table.LoadFromBytes(test::SampleBlock());
    table.IndexSections();
    ASSERT_EQ(table.Sections.size(), 6u);
    EXPECT_EQ(table.Sections[0].LineCount, 2);
    std::vector<std::string> names;
    for (int s = 0; s < table.SectionCount(); ++s) {
        table.StartSection(s);
        for (int line = 0; line < table.Sections[s].LineCount; ++line) {
            table.ReadLineWord();
            names.push_back(table.ReadString());
            for (int c = 1; c < table.Columns()[s]; ++c) table.ReadString();
            table.NextLineStart(s);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Counter", "Flags", "", "", "", "", "Limit"}));
    EXPECT_EQ(table.ReadPos, table.Size());
}

TEST_F(PageFileTest, SaveLoadSaveGivesTheSameBytesAndABackup) {
    const std::string name = SavedSample("first.alp");
    const Bytes saved = test::ReadFile(name);
    const std::string version = TDB::kDefaultVersionText;
    ASSERT_GT(saved.size(), 6 + version.size());
    EXPECT_EQ(saved[0], '#');
    EXPECT_EQ(Bytes(saved.begin() + 1, saved.begin() + 5), (Bytes{4, 0, 0, 0}));
    EXPECT_EQ(std::string(saved.begin() + 5, saved.begin() + 5 + version.size() + 1), version + '\0');
    EXPECT_EQ(saved, test::PageFile(4, test::SampleBlock(), test::SampleRecords()));

    TPg page;
    page.LoadFromFile(name);
    EXPECT_EQ(page.Format, 4u);
    EXPECT_FALSE(page.Changed);
    EXPECT_EQ(test::ReadFile(folder_ + "/first.al~"), saved);
    page.FileName = folder_ + "/second.alg";
    page.Changed = true;
    page.SaveToFile(TDB::kDefaultVersionText);
    EXPECT_FALSE(page.Changed);
    EXPECT_EQ(test::ReadFile(page.FileName), saved);
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_FALSE(entry.path().string().ends_with(".tmp~")) << entry.path();
    EXPECT_EQ(sink_.Beeps, 0);
}

TEST_F(PageFileTest, FailedBackupDoesNotStopTheLoad) {
    const std::string name = SavedSample("page.alg");
    fs::create_directory(folder_ + "/page.al~");
    TPg page;
    page.LoadFromFile(name);
    EXPECT_EQ(Bytes(page.Algorithm.Used().begin(), page.Algorithm.Used().end()), test::SampleRecords());
    EXPECT_EQ(sink_.Beeps, 1);
    ASSERT_EQ(sink_.Texts.size(), 1u);
    EXPECT_EQ(sink_.Texts[0], "Can not save file:\"" + folder_ + "/page.al~\"");
}

TEST_F(PageFileTest, OlderFormatsLoadAndConvert) {
    const Bytes block = test::SampleBlock();
    // The format-1 fixture has no setter and no link numbers.
    Bytes converted;
    {
        TEObj object(nullptr);
        for (const auto& s : test::SampleObjects()) {
            if (s.Kind == 'S') continue;
            test::CopyToObject(s, object);
            object.LinkNumber = 0;
            Bytes one = object.Encode();
            converted.insert(converted.end(), one.begin(), one.end());
        }
    }
    struct Case {
        const char* name;
        Bytes file;
        Bytes records;
        bool hasBlock;
        bool hooked;
    } cases[] = {
        {"v1.alg", test::Format1File(&block, test::Format1Records()), converted, true, true},
        {"v1bare.alg", test::Format1File(nullptr, test::Format1Records()), converted, false, true},
        {"v2.alg", test::PageFile(2, block, test::SampleRecords()), test::SampleRecords(), true, true},
        {"v3.alg", test::PageFile(3, block, test::SampleRecords()), test::SampleRecords(), true, true},
        {"v4.alg", test::PageFile(4, block, test::SampleRecords()), test::SampleRecords(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDB db;
        std::vector<char> seen;
        db.ObjectHook = [&](TEObj& object) { seen.push_back(object.Kind); };
        TPg& page = db.OpenPage(Write(c.name, c.file));
        EXPECT_EQ(Bytes(page.Algorithm.Used().begin(), page.Algorithm.Used().end()), c.records);
        EXPECT_EQ(Bytes(page.DataTable.Used().begin(), page.DataTable.Used().end()),
                  c.hasBlock ? block : TPD::EmptyBlock(AvrColumnCounts()));
        EXPECT_EQ(seen.size(), c.hooked ? (c.records == converted ? 9u : 10u) : 0u);
        page.FileName = folder_ + "/resaved.alg";
        page.SaveToFile(db.VersionString());
        EXPECT_EQ(test::ReadFile(page.FileName),
                  test::PageFile(4, c.hasBlock ? block : TPD::EmptyBlock(AvrColumnCounts()), c.records));
    }
}

TEST_F(PageFileTest, NewerVersionIsRefusedAndNoPageStays) {
    TDB db;
    TPg& first = db.NewPage(0);
    const std::string name = Write("v5.alg", test::PageFile(5, test::SampleBlock(), test::SampleRecords()));
    EXPECT_EQ(ErrorOf([&] { db.OpenPage(name); }),
              "The file: \"" + name + "\" was created in the version 5 and can not be loaded");
    context_.SetLanguage('R');
    EXPECT_EQ(CodePage::ToUtf8(ErrorOf([&] { db.OpenPage(name); })),
              "Файл: \"" + name + "\" создан в версии 5 и не может быть загружен");
    context_.SetLanguage('E');
    EXPECT_EQ(db.PageCount(), 1);
    EXPECT_EQ(db.CurrentPage(), &first);
    EXPECT_FALSE(fs::exists(folder_ + "/v5.al~"));
    EXPECT_EQ(sink_.Beeps, 2);
}

// The backup is the last copy that loaded: a refused file leaves it alone.
TEST_F(PageFileTest, RefusedFileKeepsTheGoodBackup) {
    const std::string name = SavedSample("kept.alg");
    const Bytes good = test::ReadFile(name);
    TPg page;
    page.LoadFromFile(name);
    ASSERT_EQ(test::ReadFile(folder_ + "/kept.al~"), good);
    const struct {
        const char* what;
        Bytes file;
    } refused[] = {
        {"damaged", Bytes(good.begin(), good.end() - 1)},
        {"newer", test::PageFile(5, test::SampleBlock(), test::SampleRecords())},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Write("kept.alg", c.file);
        EXPECT_ANY_THROW(page.LoadFromFile(name));
        EXPECT_EQ(test::ReadFile(folder_ + "/kept.al~"), good);
    }
}

TEST_F(PageFileTest, HashFilesBelowVersionTwoAreRefused) {
    for (uint32_t version : {0u, 1u}) {
        const std::string name = Write("old.alg", test::PageFile(version, test::SampleBlock(), test::SampleRecords()));
        TDB db;
        EXPECT_EQ(ErrorOf([&] { db.OpenPage(name); }), "Bad version of file \"" + name + "\"");
        EXPECT_EQ(db.PageCount(), 0);
        EXPECT_EQ(db.CurrentPage(), nullptr);
    }
}

TEST_F(PageFileTest, DamagedFilesAreRefusedAndThePageKept) {
    const Bytes block = test::SampleBlock();
    const Bytes records = test::SampleRecords();
    const Bytes good = test::PageFile(4, block, records);
    const size_t blockAt = 7 + std::string(TDB::kDefaultVersionText).size();
    auto with = [&](size_t at, uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const std::string fileError = "Error in file: \"bad\"";
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"empty", {}, fileError},
        {"cut in the version word", Bytes(good.begin(), good.begin() + 3), fileError},
        {"version text without its end", Bytes(good.begin(), good.begin() + 12), fileError},
        {"block longer than the file", with(blockAt + 1, 0x7F), fileError},
        {"block length below its sections", with(blockAt, 20), fileError},
        {"section without lines", with(blockAt + 4, 0), fileError},
        {"huge line count", with(blockAt + 7, 0x40), fileError},
        // The last two records: a vertex of 19 bytes, then a condition of 26.
        {"record cut at the end", Bytes(good.begin(), good.end() - 1), "Error in Database at address 241"},
        {"trailing length word", with(good.size() - 27, 0xFF), "Error in Database at address 222"},
        {"unknown format-1 kind", test::Format1File(nullptr, {'Q', 0, 0, 0}), "Error in Database at address 0"},
    };
    ASSERT_EQ(records.size(), 267u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPg page;
        page.LoadFromBytes(good, "good");
        const Bytes before = page.SaveToBytes("v");
        EXPECT_EQ(ErrorOf([&] { page.LoadFromBytes(c.file, "bad"); }), c.message);
        EXPECT_EQ(page.SaveToBytes("v"), before);
        EXPECT_EQ(page.FileName, "good");
    }
}

TEST_F(PageFileTest, FailedSaveKeepsThePageChangedAndTheOldFile) {
    const std::string name = SavedSample("kept.alg");
    const Bytes old = test::ReadFile(name);
    TPg page;
    page.FileName = name;
    page.Changed = true;
    {
        const test::TFileSizeLimit limit(8);  // the temporary file cannot be written
        EXPECT_ANY_THROW(page.SaveToFile(TDB::kDefaultVersionText));
    }
    EXPECT_TRUE(page.Changed);
    EXPECT_EQ(test::ReadFile(name), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "no temporary file";

    page.FileName = folder_ + "/missing/folder/page.alg";
    EXPECT_ANY_THROW(page.SaveToFile(TDB::kDefaultVersionText));
    EXPECT_TRUE(page.Changed);
}

TEST_F(PageFileTest, MissingFileRaisesAndAddsNoPage) {
    TDB db;
    EXPECT_THROW(db.OpenPage(folder_ + "/none.alg"), std::system_error);
    EXPECT_EQ(db.PageCount(), 0);
}

// The same file however spelt only selects its page; a page of that name in another folder
// is a page of its own (a library beside the project).
TEST_F(PageFileTest, OpeningAnOpenPageOnlySelectsIt) {
    const std::string name = SavedSample("Main.alg");
    fs::create_directory(folder_ + "/sub");
    const std::string other = SavedSample("sub/Main.alg");
    TDB db;
    TPg& page = db.OpenPage(name);
    db.NewPage(1);
    EXPECT_EQ(&db.OpenPage(folder_ + "/sub/../Main.alg"), &page);
    EXPECT_EQ(db.CurrentPage(), &page);
    EXPECT_EQ(db.PageCount(), 2);
    TPg& library = db.OpenPage(other);
    EXPECT_NE(&library, &page);
    EXPECT_EQ(db.PageCount(), 3);
    fs::remove(name);
    EXPECT_EQ(&db.OpenPage(name), &page) << "an open page needs no file";
}

TEST(ProjectTest, PagesFollowTheirTabs) {
    TDB db;
    EXPECT_EQ(db.CurrentPage(), nullptr);
    for (int tab = 0; tab < 4; ++tab) db.NewPage(tab).FileName = "p" + std::to_string(tab);
    EXPECT_EQ(db.LastPageIndex(), 3);
    db.SelectPageByTab(2);
    EXPECT_EQ(db.CurrentPage()->FileName, "p2");
    db.SelectPageByTab(9);
    EXPECT_EQ(db.CurrentPage()->FileName, "p2");
    db.ClosePageByTab(1);
    EXPECT_EQ(db.PageCount(), 3);
    EXPECT_EQ(db.Page(1)->TabIndex, 1);
    EXPECT_EQ(db.Page(2)->TabIndex, 2);
    EXPECT_EQ(db.CurrentPage()->FileName, "p2");
    db.ClosePageAt(1);
    EXPECT_EQ(db.CurrentPage(), nullptr) << "closing the current page leaves none";
    db.SelectPage(7);
    EXPECT_EQ(db.CurrentPage(), nullptr);
    EXPECT_EQ(db.PageFileName(1), "p3");
    db.CloseAll();
    EXPECT_EQ(db.PageCount(), 0);
}

TEST(ProjectTest, ChangesClearTheCompiledMark) {
    TMessageContext context;
    TRecordingSink sink;
    context.Sink = &sink;
    TMessageScope scope(context);
    TDB db;
    db.NewPage(0);
    db.NewPage(1);
    db.CompiledFor = 1;
    EXPECT_FALSE(db.NeedsCompile(false));
    EXPECT_TRUE(db.NeedsCompile(true));
    db.CompiledFor = 2;
    EXPECT_TRUE(db.NeedsCompile(false));
    EXPECT_FALSE(db.NeedsCompile(true));
    db.SetChanged(true);
    EXPECT_TRUE(db.IsPageChanged());
    EXPECT_TRUE(db.Modified);
    EXPECT_EQ(db.CompiledFor, 0);
    EXPECT_EQ(sink.Texts, std::vector<std::string>{""});
    db.SelectPage(0);
    EXPECT_FALSE(db.IsPageChanged());
    EXPECT_TRUE(db.IsAnyPageChanged());
}

} // namespace
} // namespace zk
