#include "tests/zentrik/chip/CompilerFixture.h"
#include "common/CodePage.h"
#include "zentrik/chip/Abort.h"
#include "zentrik/chip/CustomSetter.h"
#include "zentrik/chip/WComponents.h"
#include "zentrik/hardware/MonitorChip.h"
#include "zentrik/workspace/MessageContext.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zk::test {
namespace {

constexpr uint16_t kImage[] = {0x1111, 0x2222};
constexpr uint16_t kNop = 0x0000;
constexpr uint16_t kRet = 0x9508;
constexpr uint16_t kSbis = 0x9B00 | (0x16 << 3);   // SBIS PINB,0
constexpr uint16_t kLds = 0x9000 | (16 << 4);      // LDS r16,k

std::filesystem::path ImageFolder() {
    static const std::filesystem::path folder = [] {
        const auto f = WorkFolder("monitor-image");
        std::ofstream out(f / "Monitor1.bin", std::ios::binary);
        for (const uint16_t w : kImage) {
            out.put(static_cast<char>(w & 0xFF));
            out.put(static_cast<char>(w >> 8));
        }
        return f;
    }();
    return folder;
}

// Page, the only page of a project, to be compiled for the AT90S8515 with the monitor's
// hooks on it.
struct TMonitorRun : TCompileRun {
    TMonitorChip monitor{chip.Model};
    TMonitorRun(const std::string& folder, const TTestPage& page)
        : TCompileRun(WritePage(WorkFolder(folder), "main.alp", page), "AT90S8515") {
        monitor.ChipLoaded(chip);
        monitor.Folder = ImageFolder();
        compiler.SetMonitor(&monitor);
    }
};

// A program memory the test fills word by word, with the monitor's hooks on it.
class MonitorCallsTest : public ::testing::Test {
protected:
    MonitorCallsTest() {
        model.Pgm.SetSize(8192);
        monitor.Folder = ImageFolder();
        monitor.MonitorNumber = 1;
        monitor.Clear();
    }
    void Fill(int32_t words, uint16_t word = kNop) {
        for (int32_t i = 0; i < words; ++i) model.Pgm.AddWord(word, 0);
    }
    // A statement that ends in a transfer, and the relay the hook may put after it.
    void Transfer(bool mayRelay = true) {
        Fill(1, kRet);
        monitor.AddRelayJump(true, mayRelay);
    }
    uint16_t At(int32_t address) const { return model.Pgm.Words[address]; }

    TWComponents model;
    TMonitorChip monitor{model};
};

TEST_F(MonitorCallsTest, TheLongCallTakesTwoWordsAndNeedsNoRelays) {
    monitor.LongCall = true;
    monitor.AddBreakpointCall(5, 1);
    Fill(1100);
    Transfer();
    Fill(3000);
    monitor.Link();
    EXPECT_TRUE(monitor.RelayPoints.empty());
    EXPECT_EQ(monitor.MonitorEntry, 4103);
    EXPECT_EQ(At(0), 0x940E);
    EXPECT_EQ(At(1), 4103);
    EXPECT_EQ(At(4103), 0x1111);
    EXPECT_EQ(At(4104), 0x2222);
    EXPECT_EQ(model.Pgm.PC, 4105);
}

TEST_F(MonitorCallsTest, ShortCallsReachTheMonitorOrARelay) {
    struct TCase {
        const char* Name;
        int32_t FillBeforeRelay;   // -1: no relay
        int32_t FillAfter;
        uint16_t Call, Relay;      // 0: the call is out of reach
    };
    const TCase cases[] = {
        {"2047 words ahead: direct", -1, 2047, 0xD7FF, 0},
        {"2048 words ahead, no relay", -1, 2048, 0, 0},
        {"through a relay", 1100, 1000, 0xD000 + 1101, 0xC000 + 1000},
        {"a relay 2046 words ahead", 2045, 1000, 0xD000 + 2046, 0xC000 + 1000},
        {"a relay 2047 words ahead is too far for a call", 2046, 1000, 0, 0xC000 + 1000},
        {"a relay that reaches nothing is a NOP", 1100, 3000, 0, kNop},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        model.Pgm.Reset();
        monitor.Clear();
        monitor.AddBreakpointCall(9, 1);
        if (c.FillBeforeRelay >= 0) {
            Fill(c.FillBeforeRelay);
            Transfer();
            ASSERT_EQ(monitor.RelayPoints.size(), 1u);
        }
        Fill(c.FillAfter);
        if (c.Call == 0) {
            try {
                monitor.Link();
                ADD_FAILURE() << "linked";
            } catch (const ECallOutOfReach& e) {
                EXPECT_STREQ(e.what(), "Breakpoint vector too long");
                EXPECT_EQ(e.Call.Element, 9);
            }
        } else {
            monitor.Link();
            EXPECT_EQ(At(0), c.Call);
        }
        if (c.FillBeforeRelay >= 0) {
            EXPECT_EQ(At(monitor.RelayPoints[0].Address), c.Relay);
            EXPECT_EQ(monitor.RelayPoints[0].Used, c.Relay != kNop);
        }
    }
}

TEST_F(MonitorCallsTest, ARelayTooFarFromTheMonitorGoesThroughALaterOne) {
    monitor.AddBreakpointCall(1, 1);
    Fill(1100);
    Transfer();          // relay at 1102
    Fill(1900);
    Transfer();          // relay at 3004
    Fill(2000);
    monitor.Link();
    ASSERT_EQ(monitor.RelayPoints.size(), 2u);
    EXPECT_EQ(monitor.RelayPoints[0].Address, 1102);
    EXPECT_EQ(monitor.RelayPoints[1].Address, 3004);
    EXPECT_EQ(At(3004), 0xC000 + 2000);
    EXPECT_EQ(At(1102), 0xC000 + (3004 - 1102 - 1));
    EXPECT_EQ(At(0), 0xD000 + 1101);
}

TEST_F(MonitorCallsTest, NothingCanFallIntoARelayOrSkipACall) {
    Fill(1100);
    Fill(1, kSbis);
    Transfer();                         // the skip could step over the RET
    Transfer(false);                    // a condition or a macro
    Fill(1, kSbis);
    Fill(1, 0x940C);                    // JMP k after a skip
    Fill(1, 0);
    monitor.AddRelayJump(true, true);
    monitor.AddRelayJump(false, true);  // no transfer
    EXPECT_TRUE(monitor.RelayPoints.empty());
    Fill(1, kLds);
    Fill(1, kSbis);                     // the address word of LDS
    Transfer();
    EXPECT_EQ(monitor.RelayPoints.size(), 1u);

    Fill(1, kSbis);
    monitor.AddBreakpointCall(4, 2);
    EXPECT_TRUE(monitor.BreakpointCalls.empty());
    ASSERT_EQ(monitor.InactiveStops.size(), 1u);
    EXPECT_EQ(monitor.InactiveStops[0].Element, 4);
    Fill(1, kLds);
    Fill(1, kSbis);
    monitor.AddBreakpointCall(5, 2);
    EXPECT_EQ(monitor.BreakpointCalls.size(), 1u);
}

TEST_F(MonitorCallsTest, AMissingImageIsReported) {
    monitor.MonitorNumber = 7;
    try {
        monitor.Link();
        FAIL() << "linked";
    } catch (const ELineMessage& e) {
        EXPECT_EQ(std::string(e.what()), "Can not open file: \"" + (ImageFolder() / "Monitor7.bin").string() +
                                             "\". (No such file or directory)");
    }
}

// The compiler calls the hooks only when it compiles for on-chip debugging.
TEST(MonitorCompileTest, StopPointsGetCallsAndTheMonitorIsAppended) {
    const TTestPage page = {Vertex(),
                            Field("NOP", ObjFlag::StopPoint),
                            SkipTest("r16=r17", "Skip"),
                            Field("r16++", ObjFlag::StopPoint),
                            Label("1100"),
                            Field("RET"),
                            Field("NOP", ObjFlag::StopPoint)};
    TMonitorRun run("monitor-compile", page);
    const TMonitorChip& monitor = run.monitor;
    EXPECT_FALSE(monitor.LongCall);
    EXPECT_EQ(monitor.MonitorNumber, 1);

    try {
        run.compiler.Compile(false);
    } catch (const EAbort&) {
        FAIL() << run.compiler.LastError().Message;
    }
    EXPECT_EQ(run.chip.Model.Pgm.Highest, 1101);

    ASSERT_NO_THROW(run.compiler.Compile(true)) << run.compiler.LastError().Message;
    const std::vector<uint16_t> words = run.Words();
    ASSERT_EQ(words.size(), 1106u);
    const int32_t entry = 1104;
    EXPECT_EQ(monitor.MonitorEntry, entry);
    EXPECT_EQ(words[0], 0xD000 + entry - 1);
    EXPECT_EQ(words[1], 0x0000);
    EXPECT_EQ(words[2], 0x1301) << "CPSE r16,r17";
    EXPECT_EQ(words[3], 0x9503) << "INC r16, with no call the skip would skip";
    EXPECT_EQ(words[1100], kRet);
    EXPECT_EQ(words[1101], 0xC000 + entry - 1101 - 1) << "relay";
    EXPECT_EQ(words[1102], 0xD000 + entry - 1102 - 1);
    EXPECT_EQ(words[1104], 0x1111);
    ASSERT_EQ(monitor.InactiveStops.size(), 1u);
    EXPECT_NE(InactiveStopText(monitor.InactiveStops[0]).find("after a skip condition"), std::string::npos);
    EXPECT_EQ(monitor.BreakpointCalls.size(), 2u);
}

// The program enters an interrupt label through its vector, never through a call in front
// of it, and a setter block is no statement: their stop points are listed with the reason.
TEST(MonitorCompileTest, StopPointsOnAnInterruptLabelOrASetterAreListed) {
    const TTestObject setter{'S', "", ObjFlag::StopPoint, "", {}, 0, 0, SetterPage::Timer0, {9, 0, 0, 5}};
    const TTestPage page = {Vertex(),         Jump("Main"),       Label("20"),
                            Label("I: INT0", ObjFlag::StopPoint), Field("RETI"),
                            Label("Main"),    Field("NOP", ObjFlag::StopPoint),
                            setter,           Label("End"),       Jump("End")};
    TMonitorRun run("monitor-interrupt-stop", page);
    const TMonitorChip& monitor = run.monitor;
    run.compiler.SetSetterCompiler(&run.setters);
    ASSERT_NO_THROW(run.compiler.Compile(true)) << run.compiler.LastError().Message;
    EXPECT_EQ(monitor.BreakpointCalls.size(), 1u);
    ASSERT_EQ(monitor.InactiveStops.size(), 2u);
    EXPECT_EQ(monitor.InactiveStops[0].Reason, TNoCallReason::InterruptVector);
    EXPECT_NE(InactiveStopText(monitor.InactiveStops[0]).find("on an interrupt label"), std::string::npos);
    EXPECT_EQ(monitor.InactiveStops[1].Reason, TNoCallReason::Setter);
    EXPECT_NE(InactiveStopText(monitor.InactiveStops[1]).find("on a setter block"), std::string::npos);
}

// A jump may be an entry of a table that a computed jump enters by index: a stop point on
// it gets no call, so the table stands as it does without the monitor, and it is listed.
TEST(MonitorCompileTest, AStopPointNeverMovesAJump) {
    TTestObject entry = Jump("A");
    entry.Flags = ObjFlag::StopPoint;
    const TTestPage page = {Vertex(), Field("NOP", ObjFlag::StopPoint), Field("JMP"), entry, Jump("B"),
                            Label("A"),  Field("NOP"),                   Label("B"),     Field("RET")};
    TMonitorRun run("monitor-jump-table", page);
    const TMonitorChip& monitor = run.monitor;
    ASSERT_NO_THROW(run.compiler.Compile(false)) << run.compiler.LastError().Message;
    const std::vector<uint16_t> plain = run.Words();
    ASSERT_EQ(plain.size(), 6u);
    ASSERT_EQ(plain[1], 0x9409) << "IJMP, written JMP";

    ASSERT_NO_THROW(run.compiler.Compile(true)) << run.compiler.LastError().Message;
    const std::vector<uint16_t> words = run.Words();
    ASSERT_EQ(monitor.BreakpointCalls.size(), 1u);
    EXPECT_EQ(monitor.BreakpointCalls[0].Address, 0);
    // Behind the one call in front of the first NOP the code is the plain code, the table
    // right after IJMP as it was.
    ASSERT_GE(words.size(), plain.size() + 1);
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + 1, words.begin() + 7), plain);
    ASSERT_EQ(monitor.InactiveStops.size(), 1u);
    EXPECT_EQ(monitor.InactiveStops[0].Reason, TNoCallReason::JumpVector);
    EXPECT_EQ(monitor.InactiveStops[0].Address, 3);
    const std::string text = InactiveStopText(monitor.InactiveStops[0]);
    EXPECT_EQ(text.substr(0, text.find(':')), "page 1, object at offset " + std::to_string(monitor.InactiveStops[0].Element));
    EXPECT_NE(text.find("stop point on a jump vector is inactive"), std::string::npos) << text;
    TMessageContext russian;
    russian.SetLanguage('R');
    const TMessageScope scope(russian);
    const std::string ru = CodePage::ToUtf8(InactiveStopText(monitor.InactiveStops[0]));
    EXPECT_TRUE(ru.starts_with("страница 1, объект со смещением ")) << ru;
    EXPECT_NE(ru.find("точка останова на векторе перехода не действует"), std::string::npos) << ru;
}

// A label or vertex between the entries of a table entered by index places no words: no
// relay goes in front of it, where it would take the next entry's place.
TEST(MonitorCompileTest, NoRelayTakesThePlaceOfATableEntry) {
    TTestObject disabled = Field("NOP", ObjFlag::Disabled);
    const TTestPage page = {Vertex(),   Field("NOP", ObjFlag::StopPoint), Label("1100"), Field("JMP"), Jump("E1"),
                            Label("Mid"), disabled, Jump("E2"), Vertex("Part2"), Jump("E3"), Label("E1"), Field("RET"),
                            Label("E2"), Field("RET"), Label("E3"), Field("RET")};
    TMonitorRun run("monitor-table-labels", page);
    const TMonitorChip& monitor = run.monitor;
    ASSERT_NO_THROW(run.compiler.Compile(true)) << run.compiler.LastError().Message;
    const std::vector<uint16_t> words = run.Words();
    ASSERT_FALSE(monitor.RelayPoints.empty());
    EXPECT_EQ(monitor.RelayPoints[0].Address, 1104) << "behind the table";
    ASSERT_EQ(words[1100], 0x9409) << "IJMP, written JMP";
    // Entry I jumps to the I-th RET after the relay.
    for (int i = 0; i < 3; ++i) {
        const int at = 1101 + i;
        ASSERT_EQ(words[at] & 0xF000, 0xC000) << at;
        EXPECT_EQ(at + 1 + (words[at] & 0xFFF), 1105 + i) << at;
    }
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + 1105, words.begin() + 1108), (std::vector<uint16_t>(3, kRet)));
}

} // namespace
} // namespace zk::test
