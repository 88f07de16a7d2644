/*
 * Tests the byte layout of algorithm records and the two cursors over it. TEObj encodes one object
 * and inserts it or updates it in place. TPObj decodes the record at its offset, walks the buffer
 * both ways while tracking row and column, and answers chain queries. Most tests fill the current
 * page's buffer with the sample records, then use SampleOffsets to reach record i at offsets[i].
 * Size limits, damaged bytes, broken chains and format-1 conversion are checked to leave the
 * buffer unchanged, to report an offset, or to throw EMessage. Messages and beeps land in a
 * recording sink installed through the message scope.
 */
#include "PageFixtures.h"
#include "RecordingSink.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/Obj.h"

#include <gtest/gtest.h>

#include <functional>

namespace zk {
namespace {

using test::Bytes;
using test::TRecordingSink;

class ObjTest : public testing::Test {
protected:
    // The scope is built from the context before the sink pointer is set; the tests read its beeps
    // and texts afterwards. NewPage(0) gives a current page for Buffer() to use.
    ObjTest() : scope_(context_) {
        context_.Sink = &sink_;
        db_.NewPage(0);
    }
    TP0& Buffer() { return db_.CurrentPage()->Algorithm; }
    Bytes Used() { return Bytes(Buffer().Used().begin(), Buffer().Used().end()); }
    void Fill(const Bytes& records) { Buffer().Assign(records); }

    TMessageContext context_;
    TMessageScope scope_;
    TRecordingSink sink_;
    TDB db_;
};

// Offsets of the records of SampleRecords().
std::vector<uint32_t> SampleOffsets() {
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    // A TEObj with no page is used here only to compute record sizes.
    TEObj object(nullptr);
    for (const auto& s : test::SampleObjects()) {
        offsets.push_back(at);
        test::CopyToObject(s, object);
        at += static_cast<uint32_t>(object.RecordSize());
    }
    // One extra entry, the total length, so that offsets.back() is the used size and offsets[i+1]
    // - offsets[i] is the length of record i.
    offsets.push_back(at);
    return offsets;
}

TEST_F(ObjTest, FieldWithoutCommentIsTheEighteenByteRecord) {
    TEObj field(db_.CurrentPageVar());
    field.Kind = 'F';
    field.Text = "NOP";
    ASSERT_TRUE(field.Insert());
    // Kind, length word, six zero head bytes, the comment offset 15, then "NOP" and its
    // terminator, the empty comment's terminator, and the length again. 1+2+6+2+4+1+2 = 18.
    const Bytes expected{'F', 18, 0, 0, 0, 0, 0, 0, 0, 15, 0, 'N', 'O', 'P', 0, 0, 18, 0};
    EXPECT_EQ(Used(), expected);
}

TEST_F(ObjTest, ConditionExampleHasItsOffsets) {
    TEObj condition(db_.CurrentPageVar());
    condition.Kind = 'C';
    condition.Text = "-=";
    condition.Link = "L1";
    condition.Side = 1;
    ASSERT_TRUE(condition.Insert());
    // The three offset words point at the vector count (18), the side byte (19) and the comment
    // (23). An empty vector, side 1, "L1", an empty comment and the trailing 26 fill bytes 18 to
    // 25.
    const Bytes expected{'C', 26, 0, 0, 0, 0, 0, 0, 0, 18, 0, 19, 0, 23, 0, '-', '=', 0,
                         0, 1, 'L', '1', 0, 0, 26, 0};
    EXPECT_EQ(Used(), expected);

    TPObj cursor(db_.CurrentPageVar());
    cursor.Decode();
    EXPECT_EQ(cursor.Parts().Vector, 18u);
    EXPECT_EQ(cursor.Parts().Side, 19u);
    // The link text starts after the side byte, at 20, one past the offset stored in the head.
    EXPECT_EQ(cursor.Parts().Link, 20u);
    EXPECT_EQ(cursor.Parts().Comment, 23u);
    EXPECT_EQ(cursor.Link(), "L1");
}

TEST_F(ObjTest, EveryKindHasTheSizeOfItsFormulaAndDecodesBack) {
    TEObj object(db_.CurrentPageVar());
    uint32_t offset = 0;
    for (const auto& s : test::SampleObjects()) {
        test::CopyToObject(s, object);
        // Each record is inserted at the end of the previous one, so the buffer grows in sample
        // order.
        object.Offset = offset;
        ASSERT_TRUE(object.Insert()) << s.Kind;
        EXPECT_EQ(object.Cursor.LengthAt(offset), static_cast<uint32_t>(object.RecordSize())) << s.Kind;
        offset += static_cast<uint32_t>(object.RecordSize());
    }
    EXPECT_EQ(Used(), test::SampleRecords());
    EXPECT_FALSE(FindDamagedRecord(Buffer().Used()));

    TEObj walker(db_.CurrentPageVar());
    walker.Reload();
    for (size_t i = 0; i < test::SampleObjects().size(); ++i) {
        const auto& s = test::SampleObjects()[i];
        SCOPED_TRACE(testing::Message() << "record " << i << " kind " << s.Kind);
        EXPECT_EQ(walker.Kind, s.Kind);
        EXPECT_EQ(walker.Column, s.Column);
        EXPECT_EQ(walker.Row, s.Row);
        EXPECT_EQ(walker.Text, s.Text);
        // Only these four kinds keep their side. Any other kind reads back as side 1 whatever the
        // sample held.
        EXPECT_EQ(walker.Side, s.Kind == 'L' || s.Kind == 'V' || s.Kind == 'C' || s.Kind == 'J' ? s.Side : 1);
        EXPECT_EQ(walker.Link, s.Link);
        EXPECT_EQ(walker.Vector, s.Vector);
        EXPECT_EQ(walker.Flags, s.Flags);
        EXPECT_EQ(walker.Comment, s.Comment);
        EXPECT_EQ(walker.LinkNumber, s.LinkNumber);
        EXPECT_EQ(walker.SetterPage, s.SetterPage);
        EXPECT_EQ(walker.SetterData, s.SetterData);
        // Next() is false only on the last record.
        EXPECT_EQ(walker.Next(), i + 1 < test::SampleObjects().size());
    }
}

TEST_F(ObjTest, WalkingBackAndForthReturnsToTheSameOffsetAndRow) {
    Fill(test::SampleRecords());
    const std::vector<uint32_t> offsets = SampleOffsets();
    const auto& samples = test::SampleObjects();
    TPObj cursor(db_.CurrentPageVar());
    cursor.Decode();
    size_t i = 0;
    do {
        ASSERT_EQ(cursor.Offset(), offsets[i]);
        EXPECT_EQ(cursor.Row(), samples[i].Row);
        ++i;
    } while (cursor.NextObject());
    EXPECT_EQ(i, samples.size());
    // Reaching the used end is a normal stop; the sink stays empty.
    EXPECT_TRUE(sink_.Texts.empty()) << "the walk ends at the used end without a message";

    for (size_t start = 1; start < samples.size(); ++start) {
        SCOPED_TRACE(start);
        // Positions are set by hand, so PrevObject must work out the previous row and column
        // itself.
        cursor.SetPosition(offsets[start], samples[start].Row, samples[start].Column);
        ASSERT_TRUE(cursor.PrevObject());
        EXPECT_EQ(cursor.Offset(), offsets[start - 1]);
        EXPECT_EQ(cursor.Row(), samples[start - 1].Row);
        EXPECT_EQ(cursor.Column(), samples[start - 1].Column);
        ASSERT_TRUE(cursor.NextObject());
        EXPECT_EQ(cursor.Offset(), offsets[start]);
        EXPECT_EQ(cursor.Row(), samples[start].Row);
    }
    cursor.SetPosition(0, 10, 5);
    // Nothing precedes offset 0.
    EXPECT_FALSE(cursor.Prev());
}

TEST_F(ObjTest, ChainHelpersFindVerticesAndNeighbours) {
    Fill(test::SampleRecords());
    const std::vector<uint32_t> o = SampleOffsets();  // V F C J L S Y T V C
    TPObj cursor(db_.CurrentPageVar());
    EXPECT_EQ(cursor.ChainStart(o[4]), o[0]);
    EXPECT_EQ(cursor.ChainEnd(o[1]), o[5]);
    EXPECT_EQ(cursor.ChainEnd(o[8]), o[9]);
    // The 'Y' record counts as a vertex: NextVertexFrom returns its own offset, and the next
    // vertex after it is the 'V' at o[8].
    EXPECT_EQ(cursor.NextVertexFrom(o[6]), o[6]);
    EXPECT_EQ(cursor.NextVertexAfter(o[6]), o[8]);
    EXPECT_EQ(cursor.NextVertexAfter(o[8]), o[9]) << "the last record when no vertex follows";
    uint32_t at = o[2];
    EXPECT_TRUE(cursor.FindVertexForward(at));
    EXPECT_EQ(at, o[6]);
    at = o[8];
    // On failure the offset passed in stays where it was.
    EXPECT_FALSE(cursor.FindVertexForward(at));
    EXPECT_EQ(at, o[8]);
    at = o[7];
    EXPECT_TRUE(cursor.PrevVertex(at));
    EXPECT_EQ(at, o[6]);
    EXPECT_EQ(cursor.KindBefore(o[0]), 0);
    EXPECT_EQ(cursor.KindBefore(o[2]), 'F');
    EXPECT_EQ(cursor.KindAfter(o[2]), 'J');
    EXPECT_EQ(cursor.KindAfter(o[9]), 0);
    // The 'F' sample, with flags 0x80, is a stop point; the 'C' sample is not.
    EXPECT_TRUE(cursor.IsStopPoint(o[1]));
    EXPECT_FALSE(cursor.IsStopPoint(o[2]));
    at = o[9];
    EXPECT_FALSE(cursor.NextOffset(at));
    EXPECT_EQ(at, o[9]);

    cursor.SetPosition(o[3], 0, 0);
    // The row and column are recomputed from the chain: the 'J' is four records into the chain
    // that starts at row 10, so it lands at row 13.
    cursor.HeadRow();
    EXPECT_EQ(cursor.Row(), 13);
    EXPECT_EQ(cursor.Column(), 5);
}

TEST_F(ObjTest, UpdateGrowsAndShrinksInPlaceAndKeepsTheNeighbours) {
    Fill(test::SampleRecords());
    const std::vector<uint32_t> o = SampleOffsets();
    TEObj object(db_.CurrentPageVar());
    object.Offset = o[1];
    object.Row = 11;
    object.Column = 5;
    object.Reload();
    object.Text = "r16->WDTCR ; a longer line";
    // Update returns the change in record size. The text grows from 10 to 26 characters, so +16.
    // Shrinking to "nop" gives 3 - 26 = -23.
    EXPECT_EQ(object.Update(), 16);
    object.Text = "nop";
    EXPECT_EQ(object.Update(), -23);
    EXPECT_FALSE(FindDamagedRecord(Buffer().Used()));
    TEObj next(db_.CurrentPageVar());
    // Update may leave object.Offset changed, so the second object reads from wherever the first
    // now points.
    next.Offset = object.Offset;
    next.Row = 11;
    next.Column = 5;
    next.Reload();
    EXPECT_EQ(next.Text, "nop");
    ASSERT_TRUE(next.Next());
    EXPECT_EQ(next.Link, "Loop");
    EXPECT_EQ(next.Row, 12);
}

TEST_F(ObjTest, RecordOf65534BytesIsAcceptedAnd65535Refused) {
    TEObj field(db_.CurrentPageVar());
    field.Kind = 'F';
    // A field is 15 bytes plus its text, as in the 18-byte "NOP" record, so this text fills
    // exactly 65534.
    field.Text = std::string(65534 - 15, 'x');
    ASSERT_TRUE(field.Insert());
    EXPECT_EQ(Buffer().Size(), 65534);
    EXPECT_FALSE(FindDamagedRecord(Buffer().Used()));

    const Bytes before = Used();
    field.Comment = "y";
    // One comment byte would make 65535. Update refuses, returns 0, and leaves the bytes
    // untouched.
    EXPECT_EQ(field.Update(), 0);
    EXPECT_EQ(Used(), before);
    field.Offset = 65534;
    EXPECT_FALSE(field.Insert());
    EXPECT_EQ(Used(), before);
    // Both refusals beep and post a message.
    EXPECT_EQ(sink_.Beeps, 2);
    ASSERT_EQ(sink_.Texts.size(), 2u);
    EXPECT_EQ(sink_.Texts[0], "Object too long");
}

// An object that cannot be written must not leave a gap or a lost record behind.
TEST_F(ObjTest, UnwritableObjectLeavesTheBufferAsItWas) {
    Fill(test::SampleRecords());
    const std::vector<uint32_t> o = SampleOffsets();
    const Bytes before = Used();
    struct Case {
        const char* what;
        // Index into SampleOffsets, so 2 is the 'C' sample and 5 the 'S'.
        size_t record;  // of the sample: V F C J L S ..
        std::function<void(TEObj&)> spoil;
    } cases[] = {
        {"vector of 128 moves", 2, [](TEObj& e) { e.Vector.assign(128, 1); }},
        {"setter data of 256 bytes", 5, [](TEObj& e) { e.SetterData.assign(256, 1); }},
        {"unknown kind", 1, [](TEObj& e) { e.Kind = 'Q'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEObj object(db_.CurrentPageVar());
        object.Offset = o[c.record];
        object.Reload();
        c.spoil(object);
        // Both Update and Insert must throw before touching the buffer, since the bytes are
        // compared after each.
        EXPECT_ANY_THROW(object.Update());
        EXPECT_EQ(Used(), before);
        EXPECT_ANY_THROW(object.Insert());
        EXPECT_EQ(Used(), before);
    }
}

TEST_F(ObjTest, MovingAVertexChecksRowAndColumn) {
    Fill(test::SampleRecords());
    const Bytes before = Used();
    TPObj cursor(db_.CurrentPageVar());
    cursor.Decode();
    // The first vertex sits at row 10, so -11 would give row -1.
    EXPECT_FALSE(cursor.MoveVertex(0, -11)) << "row -1";
    EXPECT_EQ(Used(), before);
    EXPECT_FALSE(cursor.MoveVertex(300, 1)) << "column beyond 255";
    // The column check fails after the row was valid. Neither part may be written.
    EXPECT_EQ(Used(), before) << "a refused move stores no part of itself";
    cursor.Decode();
    EXPECT_EQ(cursor.Row(), 10);
    EXPECT_EQ(cursor.Column(), 5);
    // Column 5-5 = 0 and row 10+65525 = 65535: both bounds are accepted.
    EXPECT_TRUE(cursor.MoveVertex(-5, 65525));
    cursor.Decode();
    EXPECT_EQ(cursor.Row(), 65535);
    EXPECT_EQ(cursor.Column(), 0);

    cursor.SetPosition(SampleOffsets()[1], 0, 0);
    // The 'F' record cannot be moved.
    EXPECT_FALSE(cursor.MoveVertex(1, 1)) << "only vertices move";
}

TEST_F(ObjTest, ArrowExtentsFollowTheVector) {
    // A condition without a vector ends its text cells away, on its side.
    TExtents e = ArrowExtents('C', 10, 4, 9, -1, {});
    EXPECT_EQ(e.Cells, 4);
    EXPECT_EQ(e.EndColumn, 6);
    EXPECT_EQ(e.MinRow, 4);
    // The moves alternate column and row. Columns 10+3+1 = 14, rows 4-6 = -2 then -2+9 = 7, which
    // give the end, the lowest and the highest row.
    e = ArrowExtents('C', 10, 4, 2, 1, {3, -6, 1, 9});
    EXPECT_EQ(e.EndColumn, 14);
    EXPECT_EQ(e.Row, 7);
    EXPECT_EQ(e.MinRow, -2);
    EXPECT_EQ(e.MaxRow, 7);
    e = ArrowExtents('J', 10, 4, 0, 1, {});
    EXPECT_EQ(e.EndColumn, 10);
    EXPECT_EQ(TextCells(0), 2);
    EXPECT_EQ(TextCells(5), 3);
}

TEST_F(ObjTest, DeleteRecordAndClearLinkNumber) {
    Fill(test::SampleRecords());
    const std::vector<uint32_t> o = SampleOffsets();
    TPObj cursor(db_.CurrentPageVar());
    cursor.SetPosition(o[2], 12, 5);
    cursor.Decode();
    // The 'C' sample carries link number 3.
    EXPECT_EQ(cursor.LinkNumber(), 3u);
    cursor.ClearLinkNumber();
    EXPECT_EQ(cursor.LinkNumber(), 0u);
    cursor.DeleteRecord(o[2]);
    // The buffer shrinks by exactly the condition's record length, and the 'J' then follows the
    // 'F'.
    EXPECT_EQ(Buffer().Size(), static_cast<int32_t>(o.back() - (o[3] - o[2])));
    EXPECT_EQ(cursor.KindAfter(o[1]), 'J');
    EXPECT_FALSE(FindDamagedRecord(Buffer().Used()));
}

// Each case damages the condition example in one place.
TEST(RecordCheckTest, DamagedRecordsAreFound) {
    // The condition record from ConditionExampleHasItsOffsets, which parses cleanly.
    const Bytes good{'C', 26, 0, 0, 0, 0, 0, 0, 0, 18, 0, 19, 0, 23, 0, '-', '=', 0,
                     0, 1, 'L', '1', 0, 0, 26, 0};
    ASSERT_TRUE(ParseRecord(good, 0));
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"unknown kind", 0, 'Q'},
        {"length below the minimum", 1, 21},
        {"length beyond the buffer", 1, 27},
        {"trailing length differs", 24, 25},
        {"vector offset in the head", 9, 3},
        {"vector offset at the trailing word", 9, 24},
        {"link offset beyond", 11, 200},
        {"comment offset beyond", 13, 25},
        {"negative vector count", 18, 0x80},
        {"vector runs past the body", 18, 8},
        {"comment not terminated", 23, 'x'},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        // Each case changes one byte, so every failure traces to that byte alone.
        bad[c.at] = c.value;
        EXPECT_FALSE(ParseRecord(bad, 0)) << c.what;
        EXPECT_EQ(FindDamagedRecord(bad), std::optional<uint32_t>(0)) << c.what;
    }
    Bytes two = good;
    // The second copy drops its last byte. The first record is sound, so the damage is reported at
    // its end, offset 26.
    two.insert(two.end(), good.begin(), good.end() - 1);
    EXPECT_EQ(FindDamagedRecord(two), std::optional<uint32_t>(26)) << "truncated second record";
}

TEST_F(ObjTest, BrokenChainStopsTheWalkWithAMessage) {
    Bytes records = test::SampleRecords();
    // Cutting 3 bytes breaks the trailing length of the last record.
    records.resize(records.size() - 3);  // the last record runs past the end
    Fill(records);
    TPObj cursor(db_.CurrentPageVar());
    cursor.Decode();
    int steps = 0;
    try {
        while (cursor.NextObject()) ++steps;
        FAIL() << "walked past a broken chain";
    } catch (const EMessage& error) {
        EXPECT_TRUE(std::string(error.what()) == "Error of End!" ||
                    std::string(error.what()).starts_with("Error in Database at address "))
            << error.what();
    }
    // At most nine steps among ten records: the walk must stop before the broken one.
    EXPECT_LE(steps, 9);
    EXPECT_EQ(static_cast<size_t>(Buffer().Size()), records.size()) << "nothing is written into the buffer";
}

TEST(Format1Test, EveryKindConvertsToTheCurrentLayout) {
    for (const auto& s : test::SampleObjects()) {
        if (s.Kind == 'S') continue;
        SCOPED_TRACE(s.Kind);
        const Bytes old = test::Format1Record(s);
        // Three filler bytes before the record show that Convert reads at the offset it is given.
        Bytes padded(3, 0xEE);
        padded.insert(padded.end(), old.begin(), old.end());
        TXPObj record;
        record.Convert(padded, 3);
        // RecordSize reports the length of the format-1 record that was read.
        EXPECT_EQ(record.RecordSize(), old.size());
        TEObj converted(nullptr);
        record.CopyTo(converted);
        TEObj expected(nullptr);
        test::CopyToObject(s, expected);
        // Format 1 stores no link number, so it comes back as 0.
        expected.LinkNumber = 0;
        // Format 1 stores a position only for 'V' and 'Y'. For other kinds the expected position
        // is copied over before the encodings are compared.
        if (s.Kind != 'V' && s.Kind != 'Y') {
            converted.Row = expected.Row;
            converted.Column = expected.Column;
        }
        EXPECT_EQ(converted.Encode(), expected.Encode());
    }
}

TEST(Format1Test, DamagedOrUnknownRecordsAreRefusedWithTheirOffset) {
    const Bytes field = test::Format1Record(test::SampleObjects()[1]);
    Bytes unknown = field;
    unknown[0] = 'S';  // setters do not exist in format 1
    Bytes unterminated = field;
    unterminated.resize(5);
    Bytes cut = field;
    cut.pop_back();
    Bytes negative = test::Format1Record(test::SampleObjects()[2]);
    // The 'C' record's byte 1 is its vector count. 0xFF reads as a negative count.
    negative[1] = 0xFF;
    for (const Bytes* bad : {&unknown, &unterminated, &cut, &negative}) {
        Bytes page = field;
        page.insert(page.end(), bad->begin(), bad->end());
        TXPObj record;
        // The first record of each page is the intact field, so only the appended bad record may
        // throw. The message carries the offset where it begins.
        record.Convert(page, 0);
        try {
            record.Convert(page, static_cast<uint32_t>(field.size()));
            ADD_FAILURE() << "accepted";
        } catch (const EMessage& error) {
            EXPECT_EQ(std::string(error.what()), "Error in Database at address " + std::to_string(field.size()));
        }
    }
}

} // namespace
} // namespace zk
