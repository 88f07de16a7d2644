/*
 * Tests the mnemonic tables. It covers the four static tables and their display texts, and the
 * per-chip operation list that BuildChipTables reads from a chip file section of little-endian
 * 32-bit words: a count, then row numbers. It also covers lookup by signature through Find and
 * FindOperation, and ReadMnemonicsSection, which turns description lines into such a section. A
 * TMnemonics holds empty tables until BuildChipTables or SelectOperations fills them. A damaged
 * section throws EMessage and leaves both the tables and the position as they were.
 */
#include "zentrik/chip/Mnemonics.h"

#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

namespace zk {
namespace {

// Lays each word out as four bytes, lowest first, as a chip file section holds it: Section({1,
// 88}) gives 01 00 00 00 58 00 00 00.
std::vector<uint8_t> Section(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(w >> shift));
    return bytes;
}

// Only the signatures, so a whole table can be compared with a list in one expectation.
std::vector<std::string_view> Signatures(const TMnemonicItemArray& rows) {
    std::vector<std::string_view> result;
    for (const TChipMnemonic& row : rows) result.push_back(row.Signature);
    return result;
}

TEST(Mnemonics, StaticTablesHaveTheirSizesAndKnownRows) {
    const auto ops = TMnemonics::StaticTable(TMnemonicTable::Operations);
    ASSERT_EQ(ops.size(), 110u);
    EXPECT_EQ(TMnemonics::StaticTable(TMnemonicTable::Conditions).size(), 13u);
    EXPECT_EQ(TMnemonics::StaticTable(TMnemonicTable::Skips).size(), 3u);
    EXPECT_EQ(TMnemonics::StaticTable(TMnemonicTable::InvertedSkips).size(), 3u);

    EXPECT_EQ(ops[0].Signature, "R->P");
    // Row 38 starts with the one-byte sign that FindOperation also accepts in its two-byte UTF-8
    // spelling.
    EXPECT_EQ(ops[38].Signature, "\xB1R>>");
    // A display text may hold two lines split by CR LF.
    EXPECT_EQ(ops[69].DisplayText, "R+#\r\nR-#");
    EXPECT_EQ(ops[76].Signature, "R&|#");
    EXPECT_EQ(ops[76].Flags, 0x220u);
    EXPECT_EQ(ops[106].Signature, "RJMP");
    // Row 106 shows nothing at all, which the display text test below also expects.
    EXPECT_TRUE(ops[106].DisplayText.empty());
    EXPECT_EQ(ops[109].Signature, "#");
    EXPECT_EQ(ops[109].Template, 0xD000);
}

// The reference window shows most rows as their signature; these rows it shows otherwise.
TEST(Mnemonics, DisplayTextsDifferFromTheSignatureOnlyWhereTheWindowShowsMore) {
    using T = TMnemonicTable;
    // Only the rows listed here differ; every other row, in all four tables, must show exactly its
    // signature.
    const std::map<std::pair<T, std::size_t>, std::string_view> shown = {
        {{T::Operations, 28}, "R.#->"},      {{T::Operations, 29}, "R.#->T"},
        {{T::Operations, 30}, "->R.#"},      {{T::Operations, 31}, "T->R.#"},
        {{T::Operations, 44}, "[Z+#]->R"},   {{T::Operations, 45}, "[Y+#]->R"},
        {{T::Operations, 46}, "R->[Z+#]"},   {{T::Operations, 47}, "R->[Y+#]"},
        {{T::Operations, 54}, "R & R"},      {{T::Operations, 55}, "R ! R"},
        {{T::Operations, 56}, "R ^ R"},      {{T::Operations, 57}, "R = R"},
        {{T::Operations, 58}, "R * R"},      {{T::Operations, 59}, "\xB1R * \xB1R"},
        {{T::Operations, 60}, "\xB1R * R"},  {{T::Operations, 61}, "R * \xB1R"},
        {{T::Operations, 62}, ".R * .R"},    {{T::Operations, 63}, "\xB1.R * \xB1.R"},
        {{T::Operations, 64}, "\xB1.R * .R"}, {{T::Operations, 65}, ".R * \xB1.R"},
        {{T::Operations, 66}, "#->P.#"},     {{T::Operations, 69}, "R+#\r\nR-#"},
        {{T::Operations, 70}, "R-#-"},       {{T::Operations, 71}, "W+#\r\nW-#"},
        {{T::Operations, 72}, "X+#\r\nX-#"}, {{T::Operations, 73}, "Y+#\r\nY-#"},
        {{T::Operations, 74}, "Z+#\r\nZ-#"}, {{T::Operations, 75}, "R & #"},
        {{T::Operations, 76}, "R &| #"},     {{T::Operations, 77}, "R ! #"},
        {{T::Operations, 78}, "R = #"},      {{T::Operations, 105}, "JMP #"},
        {{T::Operations, 106}, ""},          {{T::Operations, 108}, "CALL #"},
        {{T::Skips, 1}, "R.#=#"},            {{T::Skips, 2}, "P.#=#"},
        {{T::InvertedSkips, 1}, "R.#=#"},    {{T::InvertedSkips, 2}, "P.#=#"},
    };
    for (T table : {T::Operations, T::Conditions, T::Skips, T::InvertedSkips}) {
        const auto rows = TMnemonics::StaticTable(table);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto other = shown.find({table, i});
            // The message names the table by its enum number and the row, since a mismatch among
            // 110 operation rows is otherwise hard to place.
            EXPECT_EQ(rows[i].DisplayText, other == shown.end() ? rows[i].Signature : other->second)
                << "table " << static_cast<int>(table) << " row " << i;
        }
    }
}

// A chip file names a row by its number, so two rows with one signature would make the
// second unreachable; the only intended repeats are between the skip tables.
TEST(Mnemonics, OperationSignaturesAreDistinct) {
    std::set<std::string_view> seen;
    // insert reports false for a signature already seen, and the failure prints that signature.
    for (const TMnemonicRec& rec : TMnemonics::StaticTable(TMnemonicTable::Operations))
        EXPECT_TRUE(seen.insert(rec.Signature).second) << rec.Signature;
}

TEST(Mnemonics, EmptyUntilAChipIsLoaded) {
    TMnemonics m;
    for (auto table : {TMnemonicTable::Operations, TMnemonicTable::Conditions, TMnemonicTable::Skips,
                       TMnemonicTable::InvertedSkips})
        EXPECT_TRUE(m.Table(table).empty());
}

TEST(Mnemonics, BuildChipTablesKeepsOrderAndDuplicatesAndMovesPast) {
    TMnemonics m;
    // Count 3 and three rows, then a fifth word past the section that must stay unread; the rows
    // keep their order and the repeat of 106.
    auto bytes = Section({3, 106, 0, 106, 0xDEADBEEF});
    std::size_t position = 0;
    m.BuildChipTables(bytes, position);
    // 4 bytes of count plus 3 rows of 4 bytes each: the position ends at 16, just before the
    // trailing word.
    EXPECT_EQ(position, 16u);
    EXPECT_EQ(Signatures(m.Table(TMnemonicTable::Operations)),
              (std::vector<std::string_view>{"RJMP", "R->P", "RJMP"}));
    EXPECT_EQ(m.Table(TMnemonicTable::Operations)[0].Template, 0xC000);
    EXPECT_EQ(m.Table(TMnemonicTable::Operations)[0].Flags, 0x4000u);
    // Loading a chip fills the other three tables with their full static contents, whatever rows
    // were picked.
    EXPECT_EQ(m.Table(TMnemonicTable::Conditions).size(), 13u);
    EXPECT_EQ(m.Table(TMnemonicTable::Skips).size(), 3u);
    EXPECT_EQ(m.Table(TMnemonicTable::InvertedSkips)[2].Template, 0x9B00);

    // A later chip replaces the list.
    auto second = Section({1, 88});
    position = 0;
    // Starting again at 0 on a new buffer; the old three-row list must be replaced, not extended.
    m.BuildChipTables(second, position);
    EXPECT_EQ(Signatures(m.Table(TMnemonicTable::Operations)), (std::vector<std::string_view>{"NOP"}));
}

// Every row, in any order and with repeats, is found by its signature in any case, and
// a signature the table does not hold finds nothing.
TEST(Mnemonics, FindGivesTheFirstRowOfASignatureWithoutRegardToCase) {
    TMnemonics m;
    // Before any chip the operation table is empty, so even a known signature finds nothing.
    EXPECT_EQ(m.Find(TMnemonicTable::Operations, "NOP"), nullptr);
    std::vector<uint32_t> rows;
    // All 110 rows from last to first, then 0 and 106 again, so the table has repeats and an order
    // unlike the static one.
    for (uint32_t row = TMnemonics::kOperationCount; row-- > 0;) rows.push_back(row);
    rows.push_back(0);
    rows.push_back(106);
    m.SelectOperations(rows);
    for (auto table : {TMnemonicTable::Operations, TMnemonicTable::Conditions, TMnemonicTable::Skips,
                       TMnemonicTable::InvertedSkips}) {
        const TMnemonicItemArray& items = m.Table(table);
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string lower(items[i].Signature);
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Index of the first row with this signature: with repeats, Find must return that row
            // and not a later copy.
            const std::size_t first = static_cast<std::size_t>(
                std::find_if(items.begin(), items.end(),
                             [&](const TChipMnemonic& r) { return r.Signature == items[i].Signature; }) -
                items.begin());
            EXPECT_EQ(m.Find(table, lower), &items[first]) << lower;
            // Appending R or r to the two sides checks that case is ignored in every character;
            // the lookups must agree whether or not either finds a row.
            EXPECT_EQ(m.Find(table, lower + "R"), m.Find(table, std::string(items[i].Signature) + "r")) << lower;
        }
    }
    // "{" and "[" differ only in the bit that tells a letter's case.
    for (std::string_view absent : {"", "R->PP", "R-->R", "NOPE", "R=>R", "{X]->R", "R->{Y++]"})
        EXPECT_EQ(m.Find(TMnemonicTable::Operations, absent), nullptr) << absent;
    // The skip table holds no such row, so lookup is confined to the table asked for.
    EXPECT_EQ(m.Find(TMnemonicTable::Skips, "R->R"), nullptr);
}

TEST(Mnemonics, BuildChipTablesStartsAtThePosition) {
    TMnemonics m;
    auto bytes = Section({7, 2, 1, 109});
    // Position 4 skips the leading word 7; the count 2 and rows 1 and 109 follow, so the position
    // ends at 4 + 4 + 2 * 4 = 16.
    std::size_t position = 4;
    m.BuildChipTables(bytes, position);
    EXPECT_EQ(position, 16u);
    EXPECT_EQ(Signatures(m.Table(TMnemonicTable::Operations)), (std::vector<std::string_view>{"P->R", "#"}));
}

TEST(Mnemonics, DamagedSectionsAreRefusedAndTheTablesKept) {
    // Each case is read into a fresh TMnemonics that already holds a good one-row list, so the
    // test shows that a refusal changes nothing.
    const std::vector<std::vector<uint8_t>> damaged = {
        Section({1, 110}),                 // row past the table
        Section({2, 0, 0xFFFFFFFF}),       // row far past the table
        Section({3, 0, 1}),                // count runs past the data
        Section({0xFFFFFFFF, 0}),          // absurd count
        {1, 0, 0},                         // count itself cut short
        {},                                // nothing at all
        [] { auto b = Section({1}); b.insert(b.end(), {5, 0}); return b; }(), // row cut short
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        TMnemonics m;
        // Row 41 is the operation whose signature is R; it stands for the tables as they were
        // before the damaged read.
        auto good = Section({1, 41});
        std::size_t position = 0;
        m.BuildChipTables(good, position);
        position = 0;
        try {
            m.BuildChipTables(damaged[i], position);
            ADD_FAILURE() << "case " << i << " accepted";
        } catch (const EMessage& e) {
            EXPECT_STREQ(e.what(), "Error in Chip File") << "case " << i;
        }
        // A refused section does not move the position past any part of itself.
        EXPECT_EQ(position, 0u) << "case " << i;
        EXPECT_EQ(Signatures(m.Table(TMnemonicTable::Operations)), (std::vector<std::string_view>{"R"}))
            << "case " << i;
    }
    // A start position beyond the end of a 4-byte buffer is refused as well.
    std::size_t past = 9;
    std::vector<uint8_t> few(4);
    TMnemonics m;
    EXPECT_THROW(m.BuildChipTables(few, past), EMessage);
}

TEST(Mnemonics, FindOperationMatchesWithCaseAndBothSignSpellings) {
    // FindOperation, unlike Find, is exact about case and spaces, yet takes the sign both as one
    // byte and as its UTF-8 pair. A lone lead byte of that pair, or a plus in its place, matches
    // nothing.
    struct Case { std::string_view line; int row; } cases[] = {
        {"R->P", 0}, {"r->p", -1}, {"R->P ", -1}, {"lpm", -1}, {"LPM", 89}, {"#", 109}, {"", -1},
        {"\xB1R>>", 38}, {"\xC2\xB1R>>", 38},                    // 8-bit and UTF-8 sign
        {"\xC2\xB1R*\xC2\xB1R", 59}, {"\xB1R*\xC2\xB1R", 59},
        {"\xC2\xB1.R*.R", 64}, {"+R>>", -1}, {"\xC2R>>", -1},
        {"R&|#", 76}, {"R&#", 75},
    };
    for (const auto& c : cases) EXPECT_EQ(TMnemonics::FindOperation(c.line), c.row) << c.line;
}

// Serves the description one line per call, as the generator reads it. The vector and cursor live
// in shared pointers, so copies of the function share one position. Reading past the last line
// throws.
std::function<std::string()> LinesOf(std::vector<std::string> lines) {
    auto shared = std::make_shared<std::vector<std::string>>(std::move(lines));
    auto index = std::make_shared<std::size_t>(0);
    return [shared, index] {
        if (*index >= shared->size()) throw std::runtime_error("end of description");
        return (*shared)[(*index)++];
    };
}

TEST(Mnemonics, GeneratorSectionRoundTripsThroughTheReader) {
    // The 0xAA byte already in the output must be kept, because the section is appended after it.
    std::vector<uint8_t> output = {0xAA};
    // Reading stops at the line ...; the line after it is left unread.
    TMnemonics::ReadMnemonicsSection(LinesOf({"RJMP", "#", "\xC2\xB1R>>", "RJMP", "...", "IORegisters:"}),
                                     output);
    // Count 4, then rows 106, 109, 38 and 106 as little-endian words; the UTF-8 sign line becomes
    // row 38, the same as its one-byte form.
    EXPECT_EQ(output, (std::vector<uint8_t>{0xAA, 4, 0, 0, 0, 106, 0, 0, 0, 109, 0, 0, 0, 38, 0, 0, 0,
                                             106, 0, 0, 0}));
    TMnemonics m;
    // Position 1 skips the 0xAA byte, and the read must end exactly at the end of the output.
    std::size_t position = 1;
    m.BuildChipTables(output, position);
    EXPECT_EQ(position, output.size());
    EXPECT_EQ(Signatures(m.Table(TMnemonicTable::Operations)),
              (std::vector<std::string_view>{"RJMP", "#", "\xB1R>>", "RJMP"}));

    std::vector<uint8_t> empty;
    // A section with no rows is still written, as a count of 0.
    TMnemonics::ReadMnemonicsSection(LinesOf({"..."}), empty);
    EXPECT_EQ(empty, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(Mnemonics, GeneratorRefusesAnUnknownLine) {
    // A wrong case, a trailing space, an unknown name and an empty line are each refused, and the
    // message quotes the line as given.
    for (std::string bad : {"r->p", "R->P ", "MOV", ""}) {
        std::vector<uint8_t> output;
        try {
            TMnemonics::ReadMnemonicsSection(LinesOf({"NOP", bad, "..."}), output);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown mnemonic: " + bad);
        }
    }
}

} // namespace
} // namespace zk
