/*
 * Fuzzes the page-file reader with prefixes and random damage of valid page files in formats 1, 3
 * and 4. Each input either throws EMessage and counts as refused, or is loaded and passed to
 * Exercise. Exercise converts format-1 pages and checks the records for damage. It then walks them
 * both ways, touches the data table, and requires a save, load, save round trip to give identical
 * bytes. A fixed generator seed makes each run repeat the same inputs.
 */
#include "PageFixtures.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/Obj.h"

#include <gtest/gtest.h>

#include <random>

namespace zk {
namespace {

using test::Bytes;

std::vector<Bytes> Seeds() {
    const Bytes block = test::SampleBlock();
    // Format 4 with a data block, format 3 with an empty block, format 4 with no records, and
    // format 1 with and without a block.
    return {
        test::PageFile(4, block, test::SampleRecords()),
        test::PageFile(3, TPD::EmptyBlock(AvrColumnCounts()), test::SampleRecords()),
        test::PageFile(4, block, {}),
        test::Format1File(&block, test::Format1Records()),
        test::Format1File(nullptr, test::Format1Records()),
    };
}

// Damages a copy of Seed in one to four places.
Bytes Mutate(const Bytes& seed, std::mt19937& rng) {
    Bytes bytes = seed;
    // Inclusive bounds: pick(n) returns 0 to n, so pick(6) chooses among seven operations and the
    // default runs on 6.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
    static const uint8_t interesting[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFF, '#', 'C', 'F', 'J', 'L', 'S', 'T', 'V', 'Y', 4, 5};
    // One to four damage steps per input.
    const size_t steps = 1 + pick(3);
    for (size_t step = 0; step < steps; ++step) {
        const size_t at = bytes.empty() ? 0 : pick(bytes.size() - 1);
        switch (pick(6)) {
        case 0:
            if (!bytes.empty()) bytes[at] ^= static_cast<uint8_t>(1u << pick(7));
            break;
        case 1:
            if (!bytes.empty()) bytes[at] = interesting[pick(std::size(interesting) - 1)];
            break;
        case 2:
            if (bytes.size() > 1) {
                // Writes a little-endian word, either small (0 to 64) or random. At the last byte
                // only the low half fits.
                const uint16_t word = pick(1) ? static_cast<uint16_t>(pick(64)) : static_cast<uint16_t>(rng());
                bytes[at] = static_cast<uint8_t>(word);
                if (at + 1 < bytes.size()) bytes[at + 1] = static_cast<uint8_t>(word >> 8);
            }
            break;
        // Truncation may leave the input empty.
        case 3: bytes.resize(pick(bytes.size())); break;
        // Inserts up to eight copies of one random byte.
        case 4: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), pick(8), static_cast<uint8_t>(rng())); break;
        case 5:
            if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + pick(8))));
            break;
        default: bytes[at] = static_cast<uint8_t>(rng()); break;
        }
    }
    return bytes;
}

// Whatever a reader accepted must be sound all the way: walkable both ways, and
// written back to bytes that read again to the same bytes.
void Exercise(TPg& page) {
    // A format-1 page is converted first, so the checks below see the current layout.
    if (page.Format == 1) page.ConvertFormat1();
    ASSERT_FALSE(FindDamagedRecord(page.Algorithm.Used()));
    TPg* variable = &page;
    if (page.Algorithm.Size() > 0) {
        TPObj cursor(&variable);
        cursor.Decode();
        int forward = 0, back = 0;
        while (cursor.NextObject()) ++forward;
        while (cursor.PrevObject()) ++back;
        // Stepping back from the last record must pass the same records as stepping forward.
        ASSERT_EQ(forward, back);
    }
    page.DataTable.IndexSections();
    page.DataTable.LocateCell(page.DataTable.SectionCount() - 1, -1, 99);
    const Bytes saved = page.SaveToBytes(TDB::kDefaultVersionText);
    TPg again;
    again.LoadFromBytes(saved, "again");
    // The first save can normalise the bytes. Saving again after a load must then give the same
    // bytes.
    ASSERT_EQ(again.SaveToBytes(TDB::kDefaultVersionText), saved);
}

TEST(PageFileFuzzTest, DamagedFilesAreRefusedOrReadSoundly) {
    const std::vector<Bytes> seeds = Seeds();
    // A fixed seed keeps failures repeatable.
    std::mt19937 rng(20261214);
    // One page object is reused for every load, so a load must replace what the previous one left.
    TPg page;
    int accepted = 0, refused = 0;
    auto feed = [&](const Bytes& bytes) {
        try {
            page.LoadFromBytes(bytes, "fuzz");
        } catch (const EMessage&) {
            ++refused;
            return;
        }
        ++accepted;
        Exercise(page);
    };
    for (const Bytes& seed : seeds)
        for (size_t length = 0; length <= seed.size(); ++length) feed(Bytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(length)));
    // The run stops at the first fatal failure, so a broken page does not flood the log.
    for (int i = 0; i < 100000 && !testing::Test::HasFatalFailure(); ++i)
        feed(Mutate(seeds[static_cast<size_t>(i) % seeds.size()], rng));
    // The counts go into the test report.
    RecordProperty("accepted", accepted);
    RecordProperty("refused", refused);
    // Both outcomes must occur, or the mutations miss the reader.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

} // namespace
} // namespace zk
