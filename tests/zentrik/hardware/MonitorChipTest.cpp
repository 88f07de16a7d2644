#include "MonitorScenario.h"
#include "zentrik/chip/WComponents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

namespace zk::test {
namespace {

using TCommands = std::vector<std::vector<int>>;

// The monitor's side of the command protocol on a plain memory: it records each command
// with its arguments, answers reads from its memories and takes writes into them.
class TFakeMonitor final : public IByteLink {
public:
    std::vector<uint8_t> Data = std::vector<uint8_t>(0x460);
    std::vector<uint8_t> EEPROM = std::vector<uint8_t>(512, 0xFF);
    std::vector<int> DataReads = std::vector<int>(0x460);
    TCommands Commands;
    int CancelAfter = -1;     // exchanges before the user's stop

    uint8_t ExchangeByte(uint8_t send) override {
        if (CancelAfter >= 0 && CancelAfter-- == 0) throw ELPTCancel();
        if (dataLeft_ > 0) return Transfer(send);
        if (argsLeft_ == 0) {
            Commands.push_back({send});
            argsLeft_ = send == TMonitorChip::kSetPointer ? 2 : 1;
            return 0;
        }
        auto& command = Commands.back();
        command.push_back(send);
        if (--argsLeft_ > 0) return 0;
        switch (command[0]) {
        case TMonitorChip::kSetPointer: pointer_ = command[1] + 256 * command[2]; break;
        case TMonitorChip::kSkip: pointer_ += send; break;
        case TMonitorChip::kResume: break;
        default: dataLeft_ = send;
        }
        return 0;
    }

private:
    uint8_t Transfer(uint8_t send) {
        --dataLeft_;
        const int address = pointer_++;
        switch (Commands.back()[0]) {
        case TMonitorChip::kReadData: ++DataReads[address]; return Data[address];
        case TMonitorChip::kWriteData: Data[address] = send; break;
        case TMonitorChip::kReadEEPROM: return EEPROM[address];
        default: EEPROM[address] = send;
        }
        return 0;
    }

    int argsLeft_ = 0, dataLeft_ = 0, pointer_ = 0;
};

// An ATmega163-sized chip stopped in the monitor: stack pointer 0x0440, its frame above,
// the call at word 0x0123 returning to 0x0124.
class MonitorChipTest : public ::testing::Test {
protected:
    static constexpr int32_t kFrame = 0x441;

    MonitorChipTest() {
        model.IORegisters.PortsOrg = 0x20;
        model.IORegisters.PortsSize = 0x40;
        model.SRAM.SetSize(0x460, 0x60);
        model.EEPROM.SetSize(512);
        for (const auto& [name, io] : {std::pair<const char*, int>{"UDR", 0x0C}, {"SPDR", 0x0F}, {"TIFR", 0x38}})
            model.AddIORegister({name, io});
        for (int a = 0; a < 0x60; ++a) chip.Data[a] = static_cast<uint8_t>(0x80 + a);
        chip.Data[0x5D] = 0x40;
        chip.Data[0x5E] = 0x04;
        for (size_t i = 0; i < TMonitorChip::kFrameAddresses.size(); ++i)
            chip.Data[kFrame + i] = static_cast<uint8_t>(0x10 + i);
        chip.Data[kFrame + 19] = 0x01;
        chip.Data[kFrame + 20] = 0x24;
        monitor.Attach(chip, debugger);
        monitor.BreakpointCalls = {{7, 0x0100, 2}, {9, 0x0123, 3}};
    }

    TCommands Stop() {
        EXPECT_TRUE(monitor.ReadTarget());
        EXPECT_FALSE(monitor.LinkError) << monitor.LinkErrorText;
        return std::exchange(chip.Commands, {});
    }

    TWComponents model;
    TFakeMonitor chip;
    TTestDebugger debugger;
    TMonitorChip monitor{model};
};

TEST_F(MonitorChipTest, AStopReadsRegistersAndIOInRunsAndThenTheFrame) {
    const TCommands expected = {
        {1, 0, 0}, {6, 1}, {2, 15}, {6, 4}, {2, 8}, {6, 2}, {2, 4}, {6, 2}, {2, 6}, {6, 1}, {2, 1},
        {6, 2},    // UDR and a reserved byte
        {2, 1}, {6, 1},    // SPDR
        {2, 7}, {6, 2}, {2, 3}, {6, 4}, {2, 1}, {6, 1}, {2, 29}, {6, 1},
        {1, 0x41, 0x04}, {2, 21}};
    EXPECT_EQ(Stop(), expected);
    EXPECT_EQ(chip.DataReads[0x2C] + chip.DataReads[0x2F], 0);
    EXPECT_EQ(model.SRAM.Values[0x2B], 0x80 + 0x2B);
    EXPECT_EQ(model.SRAM.Values[0x2C], 0);

    EXPECT_EQ(monitor.FrameAddress, kFrame);
    for (size_t i = 0; i < TMonitorChip::kFrameAddresses.size(); ++i)
        EXPECT_EQ(model.SRAM.Values[TMonitorChip::kFrameAddresses[i]], 0x10 + i) << i;
    EXPECT_EQ(debugger.PC, 0x0123);
    EXPECT_EQ(model.SRAM.Values[0x5D] + 256 * model.SRAM.Values[0x5E], kFrame + 20);
    EXPECT_EQ(monitor.StopElement, 9);
    EXPECT_EQ(monitor.StopDocument, 3);
}

TEST_F(MonitorChipTest, TheLongCallStopsTwoWordsBackAndAStrayStopHasNoElement) {
    monitor.LongCall = true;
    Stop();
    EXPECT_EQ(debugger.PC, 0x0122);
    EXPECT_EQ(monitor.StopElement, 0);
    EXPECT_EQ(monitor.StopDocument, 1);
}

TEST_F(MonitorChipTest, OnlyEditedBytesGoBackAndTheFrameInItsOrder) {
    debugger.SRAM = {{0x100, 4}};
    Stop();
    EXPECT_TRUE(monitor.WriteTarget());
    EXPECT_TRUE(chip.Commands.empty());

    model.SRAM.Values[0x05] = 0x55;      // r5
    model.SRAM.Values[0x06] = 0x66;      // r6
    model.SRAM.Values[0x1C] = 0xC1;      // r28, saved in the frame
    model.SRAM.Values[0x102] = 0xAB;
    EXPECT_TRUE(monitor.WriteTarget());
    const TCommands expected = {{1, 0x05, 0}, {3, 2}, {1, 0x41, 0x04}, {3, 19}, {1, 0x02, 0x01}, {3, 1}};
    EXPECT_EQ(chip.Commands, expected);
    EXPECT_EQ(chip.Data[0x05], 0x55);
    EXPECT_EQ(chip.Data[0x06], 0x66);
    EXPECT_EQ(chip.Data[0x102], 0xAB);
    EXPECT_EQ(chip.Data[0x58], 0x80 + 0x58) << "TIFR untouched";
    // Frame bytes 11 and 12 hold 0x1D and 0x1C.
    EXPECT_EQ(chip.Data[kFrame + 11], 0x10 + 11);
    EXPECT_EQ(chip.Data[kFrame + 12], 0xC1);
    EXPECT_EQ(chip.Data[kFrame + 19], 0x01) << "the return address stays";
}

TEST_F(MonitorChipTest, AnEditedReadSensitiveRegisterIsWritten) {
    Stop();
    model.SRAM.Values[0x2C] = 0x41;
    EXPECT_TRUE(monitor.WriteTarget());
    EXPECT_EQ(chip.Commands, (TCommands{{1, 0x2C, 0}, {3, 1}}));
    EXPECT_EQ(chip.Data[0x2C], 0x41);
}

TEST_F(MonitorChipTest, WatchRegionsLongerThanACountAreSplit) {
    debugger.SRAM = {{0x100, 600}};
    debugger.EEPROM = {{0x10, 300}};
    for (int i = 0; i < 600; ++i) chip.Data[0x100 + i] = static_cast<uint8_t>(i * 7);
    chip.EEPROM[0x10 + 299] = 0x5A;
    const TCommands commands = Stop();
    const TCommands tail(commands.end() - 7, commands.end());
    EXPECT_EQ(tail, (TCommands{{1, 0, 1}, {2, 255}, {2, 255}, {2, 90}, {1, 0x10, 0}, {4, 255}, {4, 45}}));
    EXPECT_EQ(model.SRAM.Values[0x100 + 599], static_cast<uint8_t>(599 * 7));
    EXPECT_EQ(model.EEPROM.Values[0x10 + 299], 0x5A);
}

TEST_F(MonitorChipTest, OnlyTheEditedEEPROMElementIsWritten) {
    debugger.EEPROM = {{0x20, 8}};
    Stop();
    model.EEPROM.Values[0x20] = 1;
    model.EEPROM.Values[0x24] = 0x77;
    debugger.Edited = TWatchRegion{0x24, 2};
    EXPECT_TRUE(monitor.WriteTarget());
    EXPECT_EQ(chip.Commands, (TCommands{{1, 0x24, 0}, {5, 2}}));
    EXPECT_EQ(chip.EEPROM[0x24], 0x77);
    EXPECT_EQ(chip.EEPROM[0x20], 0xFF);
    Stop();
    EXPECT_FALSE(debugger.Edited) << "a read forgets the edit";
}

TEST_F(MonitorChipTest, GoResumesExceptRightAfterAReset) {
    monitor.Reset();
    EXPECT_TRUE(monitor.Go());
    EXPECT_EQ(chip.Commands.front(), (std::vector<int>{1, 0, 0}));
    EXPECT_FALSE(monitor.JustReset);
    chip.Commands.clear();
    EXPECT_TRUE(monitor.Go());
    EXPECT_EQ(chip.Commands.front(), (std::vector<int>{0, 0}));
}

// The monitor pushes below its frame while it serves the link: the check counts that too.
TEST_F(MonitorChipTest, AStackAtTheLimitIsALinkError) {
    const int32_t lowest = kFrame - TMonitorChip::StackBelowFrame();
    ASSERT_GT(TMonitorChip::StackBelowFrame(), 0);
    debugger.Limit = lowest;
    EXPECT_TRUE(monitor.ReadTarget());
    EXPECT_TRUE(monitor.LinkError);
    char text[80];
    std::snprintf(text, sizeof text, "Stack pointer: #h%04X less than prescribed limit (#h%04X)", lowest, lowest);
    EXPECT_EQ(monitor.LinkErrorText, text);
    debugger.Limit = lowest - 1;
    Stop();
}

// Watched registers and I/O come from the stop's reads; read-sensitive registers beyond
// them (UDR1 in the extended I/O) keep the model's value.
TEST_F(MonitorChipTest, WatchRegionsReadNeitherTheFrameNorReadSensitiveRegisters) {
    model.IORegisters.PortsSize = 0xE0;
    model.AddIORegister({"UDR1", 0x7C});
    chip.Data[0x9B] = 0x9B;
    model.SRAM.Values[0x9C] = 0x44;
    debugger.SRAM = {{0x00, 0xA0}};
    Stop();
    EXPECT_EQ(chip.DataReads[0x05], 1) << "once, with the data space";
    EXPECT_EQ(chip.DataReads[0x10], 0) << "r16 from the frame";
    EXPECT_EQ(model.SRAM.Values[0x10], 0x10 + 18);
    EXPECT_EQ(chip.DataReads[0x9C], 0);
    EXPECT_EQ(model.SRAM.Values[0x9C], 0x44);
    EXPECT_EQ(chip.DataReads[0x9B], 1);
    EXPECT_EQ(model.SRAM.Values[0x9B], 0x9B);
}

// Group 1's monitor leaves port E's slots and the UART alone: they are read as I/O, and
// the frame's fillers are not taken.
TEST_F(MonitorChipTest, GroupOneReadsItsPortESlotsAsIO) {
    monitor.MonitorNumber = 1;
    Stop();
    for (const int address : {0x22, 0x23, 0x2A}) {
        EXPECT_EQ(chip.DataReads[address], 1) << address;
        EXPECT_EQ(model.SRAM.Values[address], 0x80 + address) << address;
    }
    EXPECT_EQ(model.SRAM.Values[0x2D], 0x10 + 9) << "SPCR from the frame";
}

// The monitor never writes WDTCR back: an edit of it is undone and reported, the others go.
TEST_F(MonitorChipTest, AWDTCREditIsRefusedAndUndone) {
    Stop();
    const uint8_t saved = model.SRAM.Values[0x41];
    model.SRAM.Values[0x41] = static_cast<uint8_t>(saved ^ 0x08);
    model.SRAM.Values[0x05] = 0x55;
    EXPECT_TRUE(monitor.WriteTarget());
    EXPECT_EQ(monitor.RefusedEdit, TMonitorChip::kWDTCRRefused);
    EXPECT_EQ(model.SRAM.Values[0x41], saved);
    EXPECT_EQ(chip.Data[0x05], 0x55);
    EXPECT_EQ(chip.Commands, (TCommands{{1, 5, 0}, {3, 1}})) << "the frame is not written";
    chip.Commands.clear();
    EXPECT_TRUE(monitor.WriteTarget());
    EXPECT_TRUE(monitor.RefusedEdit.empty());
}

TEST_F(MonitorChipTest, ACancelMakesTransfersReportNotDone) {
    chip.CancelAfter = 10;
    EXPECT_FALSE(monitor.ReadTarget());
    EXPECT_FALSE(monitor.LinkError);
    Stop();
    model.SRAM.Values[0x05] = 1;
    chip.CancelAfter = 1;
    EXPECT_FALSE(monitor.WriteTarget());
}

} // namespace
} // namespace zk::test
