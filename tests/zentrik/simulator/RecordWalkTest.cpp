#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/zentrik/chip/CompilerFixture.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/simulator/RecordWalk.h"
#include "zentrik/workspace/MessageContext.h"

namespace zk {
namespace {

using test::Field;
using test::Label;
using test::Macro;
using test::Vertex;

// The offset of every record of a page of the project, in page order.
std::vector<int32_t> Offsets(const TDB& db, int page) {
    TPg* const pg = db.Page(page);
    TPObj cursor(&pg);
    std::vector<int32_t> offsets{0};
    for (uint32_t at = 0; cursor.NextOffset(at);) offsets.push_back(static_cast<int32_t>(at));
    return offsets;
}

test::TTestObject Setter() { return {'S', "", 0, "", {}, 0, 0}; }

// Page 1: a chain with a label, a disabled field and a second chain before the next
// statement, then a macro, a setter and a last field. Page 2: a stop point.
class RecordWalk : public ::testing::Test {
protected:
    void SetUp() override {
        const auto folder = test::FreshTestFolder();
        test::WritePage(folder, "more.alg", {Vertex("More"), Field("NOP"), Field("RET", ObjFlag::StopPoint)});
        db.OpenPage(test::WritePage(folder, "main.alp",
                                    {Vertex(), Field("NOP", ObjFlag::StopPoint), Label("Here"),
                                     Field("NOP", ObjFlag::Disabled | ObjFlag::StopPoint), Vertex("Again", 4, 5),
                                     Field("NOP"), Macro("r16+1"), Setter(), Field("NOP")})
                        .string());
        db.OpenPage((folder / "more.alg").string());
        main = Offsets(db, 0);
        more = Offsets(db, 1);
    }

    TDB db;
    TRecordWalk walk{db};
    std::vector<int32_t> main, more;
};

TEST_F(RecordWalk, StopFlagOfTheRecordOnItsPage) {
    struct TCase {
        const char* What;
        TStatement Statement;
        bool Stop;
    };
    const TCase cases[] = {
        {"stop point on page 1", {main[1], 1}, true},
        {"stop point on page 2", {more[2], 2}, true},
        {"plain record", {main[5], 1}, false},
        {"disabled stop point", {main[3], 1}, true},
        {"no page", {main[1], 0}, false},
        {"page the project lacks", {main[1], 3}, false},
        {"inside a record", {main[1] + 1, 1}, false},
        {"past the page", {1 << 20, 1}, false},
        {"negative element", {-1, 2}, false},
    };
    db.SelectPage(1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(walk.IsStopPoint(c.Statement), c.Stop);
        EXPECT_EQ(db.CurrentPage(), db.Page(1));   // a lookup leaves the current page alone
    }
    walk.ShowExecutionPoint({main[1], 1}, false);
    EXPECT_EQ(db.CurrentPage(), db.Page(0));
    walk.ShowExecutionPoint({0, 0}, false);
    EXPECT_EQ(db.CurrentPage(), db.Page(0));
}

TEST_F(RecordWalk, TraceOverRunsToTheNextStatementOrThroughABlock) {
    struct TCase {
        const char* What;
        TStatement Statement;
        IDebugHost::TTraceInfo Expected;
    };
    const TCase cases[] = {
        {"over a label, a disabled record and a vertex", {main[1], 1}, {false, main[5]}},
        {"to a macro", {main[5], 1}, {false, main[6]}},
        {"a macro runs whole", {main[6], 1}, {true, -1}},
        {"a setter runs whole", {main[7], 1}, {true, -1}},
        {"last record of its page", {main[8], 1}, {false, -1}},
        {"on the second page", {more[1], 2}, {false, more[2]}},
        {"no record", {0, 0}, {false, -1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const IDebugHost::TTraceInfo info = walk.TraceInfo(c.Statement);
        EXPECT_EQ(info.WholeBlock, c.Expected.WholeBlock);
        EXPECT_EQ(info.NextElement, c.Expected.NextElement);
    }
}

// A compiled project of two pages run under the walk: the words of each page carry
// its number, so the run loop and Trace Over find their records.
class WalkedRun : public ::testing::Test {
protected:
    void Build(const test::TTestPage& main, const test::TTestPage& library) {
        const auto folder = test::FreshTestFolder();
        test::WritePage(folder, "lib.alg", library);
        run = std::make_unique<test::TCompileRun>(test::WritePage(folder, "main.alp", main), "AT90S2313");
        ASSERT_NO_THROW(run->compiler.Compile()) << run->compiler.LastError().Message;
        ASSERT_EQ(run->db.PageCount(), 2);
        walk = std::make_unique<TRecordWalk>(run->db);
        debug = std::make_unique<TDebug>(run->chip, *walk);
        debug->Start(false);
        debug->CPU().SetSP(static_cast<uint16_t>(run->chip.Model.SRAM.SRAMSize - 1));
        debug->CycleLimit = 10000;
    }
    TStatement Here() const { return debug->StatementAt(debug->CPU().PC); }

    TMessageContext messages;
    TMessageScope scope{messages};
    std::unique_ptr<test::TCompileRun> run;
    std::unique_ptr<TRecordWalk> walk;
    std::unique_ptr<TDebug> debug;
};

TEST_F(WalkedRun, RunStopsAtTheStopPointsOfEveryPage) {
    Build({Vertex(), Field("NOP", ObjFlag::StopPoint), Field("Sub"), Field("NOP", ObjFlag::StopPoint), Label("End"),
           test::Jump("End"), Field("Compile: lib")},
          {Vertex("Sub"), Field("NOP", ObjFlag::StopPoint), Field("RET")});
    const std::vector<int32_t> main = Offsets(run->db, 0), lib = Offsets(run->db, 1);
    EXPECT_EQ(Here(), (TStatement{main[1], 1}));   // the first page's words carry page 1
    debug->Run();
    EXPECT_EQ(Here(), (TStatement{lib[1], 2}));
    EXPECT_EQ(run->db.CurrentPage(), run->db.Page(1));
    debug->Run();
    EXPECT_EQ(Here(), (TStatement{main[3], 1}));
    EXPECT_EQ(run->db.CurrentPage(), run->db.Page(0));
    debug->Run();   // only the loop is left: the cycle limit ends the run
    EXPECT_EQ(Here(), (TStatement{main[5], 1}));
    EXPECT_FALSE(debug->StoppedByError) << debug->ErrorText;
}

TEST_F(WalkedRun, TraceOverStepsMacrosAndCallsAsOneStatement) {
    Build({test::TextHead("Working Registers:"), test::TextLine("20 Count Int16"), Vertex(), Field("NOP"),
           Macro("Count+3"), Field("Sub"), Label("Back"), Field("NOP", ObjFlag::Disabled), Vertex("Next", 4, 9),
           Field("NOP"), Label("End"), test::Jump("End"), Field("Compile: lib")},
          {Vertex("Sub"), Field("NOP"), Field("RET")});
    const std::vector<int32_t> main = Offsets(run->db, 0);
    TDbgCPU& cpu = debug->CPU();
    debug->TraceOver();   // NOP
    EXPECT_EQ(Here(), (TStatement{main[4], 1}));
    EXPECT_EQ(debug->Instructions, 1u);
    debug->TraceOver();   // both words of the macro
    EXPECT_EQ(Here(), (TStatement{main[5], 1}));
    EXPECT_EQ(debug->Instructions, 3u);
    EXPECT_EQ(cpu.Data(20) | cpu.Data(21) << 8, 3);
    debug->TraceOver();   // the call and the subroutine, to the field after the second vertex
    EXPECT_EQ(Here(), (TStatement{main[9], 1}));
    EXPECT_EQ(debug->Instructions, 6u);
    EXPECT_FALSE(debug->StoppedByError) << debug->ErrorText;
}

} // namespace
} // namespace zk
