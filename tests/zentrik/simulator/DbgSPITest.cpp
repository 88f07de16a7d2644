#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeripheralBench.h"
#include "SpiPartner.h"

namespace zk {
namespace {

using test::TBench;

class SPI : public ::testing::TestWithParam<test::TChipPath> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};
};

INSTANTIATE_TEST_SUITE_P(ChipsAndPaths, SPI, ::testing::ValuesIn(test::megaPaths), test::ChipPathName);

// A master at CK / 4 with SS, SCK and MOSI as outputs.
struct TMaster {
    TBench& B;
    const TCustomSPI& Spi = B.Loaded.Components.SPI;

    explicit TMaster(TBench& b) : B(b) {
        for (int32_t dd : {Spi.SSDDR, Spi.SCKDDR, Spi.MOSIDDR}) B.Chip.SetIOBit(dd, true);
        B.Set("SPCR", 0x50);   // SPE, MSTR, SPR 0
    }
    // The program's own accesses, through the hooks.
    void Write(uint8_t value) { B.Debug->CPU().WriteData(B.Address("SPDR"), value); }
    uint8_t Read(const char* name) { return B.Debug->CPU().ReadData(B.Address(name)); }
};

TEST_P(SPI, MasterShiftsAByteIn32CyclesAndReadsMISO) {
    struct TMISO {
        bool PullUp;
        uint8_t Received;
    };
    for (const TMISO& miso : {TMISO{true, 0xFF}, TMISO{false, 0x00}}) {
        SCOPED_TRACE(miso.PullUp ? "pulled up" : "floating");
        TBench b(GetParam().Chip, GetParam().Fast);
        TMaster m(b);
        const TCustomSPI& spi = b.Loaded.Components.SPI;
        const std::string portBit = b.Loaded.Components.Pins.Pins[spi.MISOPin].PortBit;   // "PB3"
        b.SetBit("PORT" + portBit.substr(1), miso.PullUp);
        b.RunTo(10);
        m.Write(0x5A);
        b.RunTo(10 + 31);
        EXPECT_FALSE(b.GetBit("SPIF"));
        EXPECT_EQ(b.Models->SPI.BitCount, 7);
        b.RunTo(10 + 32);
        EXPECT_TRUE(b.GetBit("SPIF"));
        EXPECT_EQ(b.Get("SPDR"), miso.Received);
        EXPECT_TRUE(b.Models->SPI.Idle);
        // The master gave up the port's hold of MISO and drives SCK and MOSI.
        EXPECT_EQ(b.Models->Pins.Pins[spi.SCKPin].Driver, TPinDriver::Peripheral);
        EXPECT_NE(b.Models->Pins.Pins[spi.MISOPin].Driver, TPinDriver::Port);
    }
}

TEST_P(SPI, WriteDuringATransferSetsWCOLUntilSPSRThenSPDRAreRead) {
    TBench b(GetParam().Chip, GetParam().Fast);
    TMaster m(b);
    b.RunTo(5);
    m.Write(0x81);
    b.RunTo(15);
    m.Write(0x42);
    EXPECT_TRUE(b.GetBit("WCOL"));
    b.RunTo(5 + 32);
    EXPECT_TRUE(b.GetBit("SPIF"));   // the transfer went on undisturbed
    m.Read("SPDR");                   // without SPSR first: nothing cleared
    EXPECT_TRUE(b.GetBit("SPIF"));
    EXPECT_TRUE(b.GetBit("WCOL"));
    EXPECT_EQ(m.Read("SPSR") & 0xC0, 0xC0);
    m.Read("SPDR");
    EXPECT_FALSE(b.GetBit("SPIF"));
    EXPECT_FALSE(b.GetBit("WCOL"));
}

TEST_P(SPI, SSPulledLowTurnsTheMasterIntoASlave) {
    TBench b(GetParam().Chip, GetParam().Fast);
    TMaster m(b);
    const TCustomSPI& spi = b.Loaded.Components.SPI;
    b.SetBit(b.Chip.IOBits[spi.SSDDR].Name, false);   // SS an input
    b.Models->Pins.SetPinLevel(spi.SSPin, 1);
    b.RunTo(4);
    m.Write(0x33);
    b.RunTo(12);
    EXPECT_FALSE(b.Models->SPI.Idle);
    b.Models->Pins.SetPinLevel(spi.SSPin, 0);
    b.RunTo(b.Cycles() + 2);
    EXPECT_FALSE(b.GetBit("MSTR"));
    EXPECT_TRUE(b.GetBit("SPIF"));
    EXPECT_TRUE(b.Models->SPI.Idle);
    b.RunTo(b.Cycles() + 2);
    EXPECT_NE(b.Models->Pins.Pins[spi.SCKPin].Driver, TPinDriver::Peripheral);
}

// The slave program in each mode against the bit-level partner: the reply written before
// SS falls and the replies written between bytes with SS low all reach the master, and
// no WCOL is raised.
TEST_P(SPI, SlaveInEveryModeAnswersThePartner) {
    const char* mcu = std::string(GetParam().Chip) == "ATMega128" ? "atmega128" : "atmega163";
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const test::TAvrProgram program =
            test::BuildAvrProgram("spi_slave.c", mcu, "-DMODE=" + std::to_string(mode));
        TBench b(GetParam().Chip, GetParam().Fast, program.Hex);
        test::TSpiPartner partner(b.Models->Pins, b.Loaded.Components.SPI,
                                  [&b](uint64_t cycles) { b.RunTo(b.Cycles() + cycles); });
        partner.Begin(mode);
        b.RunTo(300);   // the program sets up and preloads its first reply
        partner.Select(true);
        std::vector<uint8_t> replies;
        for (uint8_t out : {0x12, 0x34, 0x56}) {
            replies.push_back(partner.Transfer(out));
            b.RunTo(b.Cycles() + 200);   // the program writes its next reply
        }
        partner.Select(false);
        test::RunToEnd(b, program);
        EXPECT_EQ(replies, (std::vector<uint8_t>{0xA5, 0x3C, 0x96}));
        const uint8_t* result = &b.Chip.SRAM.Values[program.Result];
        EXPECT_EQ(std::vector<uint8_t>(result, result + 3), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
        EXPECT_EQ(result[3] & 0x40, 0);   // no WCOL
    }
}

TEST_P(SPI, SlaveDeselectedMidByteStartsTheNextFromBitZero) {
    TBench b(GetParam().Chip, GetParam().Fast);
    const TCustomSPI& spi = b.Loaded.Components.SPI;
    b.Set("SPCR", 0x40);   // SPE, slave, mode 0
    test::TSpiPartner partner(b.Models->Pins, spi, [&b](uint64_t cycles) { b.RunTo(b.Cycles() + cycles); });
    partner.Begin(0);
    partner.Select(true);
    TDbgPins& pins = b.Models->Pins;
    for (int i = 0; i < 3; ++i) {   // three bits, then SS goes high
        pins.SetPinLevel(spi.SCKPin, 1);
        b.RunTo(b.Cycles() + 4);
        pins.SetPinLevel(spi.SCKPin, 0);
        b.RunTo(b.Cycles() + 4);
    }
    EXPECT_EQ(b.Models->SPI.BitCount, 3);
    partner.Select(false);
    EXPECT_EQ(b.Models->SPI.BitCount, 0);
    partner.Select(true);
    partner.Transfer(0xC6);
    EXPECT_TRUE(b.GetBit("SPIF"));
    EXPECT_EQ(b.Get("SPDR"), 0xC6);
}

TEST_P(SPI, PortCannotDriveThePinsTheSPITakesAsInputs) {
    TBench b(GetParam().Chip, GetParam().Fast);
    const TCustomSPI& spi = b.Loaded.Components.SPI;
    for (int32_t dd : {spi.SSDDR, spi.SCKDDR, spi.MOSIDDR, spi.MISODDR}) b.Chip.SetIOBit(dd, true);
    b.Set("SPCR", 0x40);   // slave: SS, SCK and MOSI are inputs whatever DDR says
    b.RunTo(3);
    for (int32_t pin : {spi.SSPin, spi.SCKPin, spi.MOSIPin}) EXPECT_NE(b.Models->Pins.Pins[pin].Driver, TPinDriver::Port);
    EXPECT_EQ(b.Models->Pins.Pins[spi.MISOPin].Driver, TPinDriver::Peripheral);
    b.Set("SPCR", 0x50);   // master: MISO is the input
    b.RunTo(6);
    EXPECT_NE(b.Models->Pins.Pins[spi.MISOPin].Driver, TPinDriver::Port);
    EXPECT_EQ(b.Models->Pins.Pins[spi.SSPin].Driver, TPinDriver::Port);
    b.Set("SPCR", 0x00);   // off: the port has them all back
    b.RunTo(9);
    for (int32_t pin : {spi.SSPin, spi.SCKPin, spi.MOSIPin, spi.MISOPin})
        EXPECT_EQ(b.Models->Pins.Pins[pin].Driver, TPinDriver::Port);
}

// ---- both paths in lockstep ----------------------------------------------------------------

TEST(SPILockstep, MasterProgramWithMISOLevelsSetByTheUser) {
    test::ForEachChip(
        "spi_master.c",
        [](const test::TChipProgram& c, const test::TAvrProgram& program) {
            test::Lockstep(c, program, [](int step, TBench& b) {
                if (step % 7 == 3) b.Models->Pins.SetPinLevel(b.Loaded.Components.SPI.MISOPin, step / 7 % 2);
            });
        },
        test::megaChips);
}

// One run from the reset to each cycle of the master program: the last byte goes at CK / 2
// with CPHA set, where SCK moves at the SPDR write and back in the next cycle.
TEST(SPILockstep, MasterRunsEndingAtEveryCycle) {
    TMessageContext messages;
    TMessageScope scope(messages);
    const test::TAvrProgram program = test::BuildAvrProgram("spi_master.c", "atmega128", "");
    TBench fast("ATMega128", true, program.Hex), reference("ATMega128", false, program.Hex);
    for (TBench* b : {&fast, &reference}) {   // a reset keeps the registers: both start alike
        b->Debug->StopAddress = static_cast<int32_t>(program.StopWord);
        b->Debug->Run();
        b->Debug->StopAddress = -1;
    }
    ASSERT_EQ(reference.Debug->CPU().PC, program.StopWord);
    test::ExpectSameRunEnd(fast, reference, "end");
    const uint64_t end = reference.Debug->CyclesFromStart();
    for (uint64_t cycles = 1; cycles <= end; ++cycles) {
        for (TBench* b : {&fast, &reference}) {
            b->Debug->Reset();
            b->Debug->CycleLimit = cycles;
            b->Debug->Run();
        }
        test::ExpectSameRunEnd(fast, reference, "cycle " + std::to_string(cycles));
        if (HasFailure()) return;
    }
}

// SS, SCK and MOSI set by the user on a fixed schedule: edges at every fourth step.
TEST(SPILockstep, SlaveProgramClockedByTheUser) {
    test::ForEachChip(
        "spi_slave.c",
        [](const test::TChipProgram& c, const test::TAvrProgram& program) {
            test::Lockstep(
                c, program,
                [](int step, TBench& b) {
                    const TCustomSPI& spi = b.Loaded.Components.SPI;
                    TDbgPins& pins = b.Models->Pins;
                    if (step == 40) pins.SetPinLevel(spi.SSPin, 1);
                    if (step == 60) pins.SetPinLevel(spi.SSPin, 0);
                    if (step > 60 && step % 4 == 0) pins.SetPinLevel(spi.SCKPin, step / 4 % 2);
                    if (step > 60 && step % 8 == 2) pins.SetPinLevel(spi.MOSIPin, step / 24 % 2);
                    if (step == 400) pins.SetPinLevel(spi.SSPin, 1);
                    if (step == 420) pins.SetPinLevel(spi.SSPin, 0);
                },
                1500);
        },
        test::megaChips);
}

} // namespace
} // namespace zk
