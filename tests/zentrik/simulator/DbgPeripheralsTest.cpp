#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeripheralBench.h"

namespace zk {
namespace {

using test::ForEachChip;
using test::RunToEnd;
using test::TBench;
using test::TChipProgram;

class Peripherals : public test::PathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, Peripherals, ::testing::Values(true, false), test::PathName);

// ---- the pin hub and the ports -------------------------------------------------------

// A peripheral driver that a test switches on and off.
struct TFakePeripheral : IPinDriver {
    bool Active = false;
    uint8_t Level = 0;
    TPinDrive Drive(int32_t) const override { return {Active, Level, Level * 1023}; }
    void SetLevel(int32_t, int32_t value) override { Level = value != 0; }
};

TEST_P(Peripherals, HubDecidesEachPinByItsDrivers) {
    TBench b("ATMega128", GetParam());
    const int32_t pin = b.Pin("PB0");
    TFakePeripheral peripheral;
    b.Models->Pins.SetPeripheralDriver(pin, &peripheral);
    struct TCase {
        int DD, PORT, PUD, PeripheralActive, User;   // User -1: none set
        uint8_t Level;
        TPinDriver Driver;
        uint8_t Driven;
    };
    using D = TPinDriver;
    const TCase cases[] = {
        {1, 1, 0, 0, -1, 1, D::Port, 1},
        {1, 0, 0, 0, -1, 0, D::Port, 1},
        {1, 0, 0, 0, 1, 1, D::Port, 1},        // the user's level goes to PORTB0
        {0, 1, 0, 0, -1, 1, D::PullUp, 0},
        {0, 1, 1, 0, -1, 0, D::User, 0},       // PUD: no driver, the level stays
        {0, 0, 0, 0, 1, 1, D::User, 0},        // nothing drives: the user's level
        {0, 1, 0, 0, 0, 0, D::User, 0},        // a button to ground on a pulled-up input
        {1, 0, 0, 1, -1, 1, D::Peripheral, 1}, // the peripheral outranks the port
        {0, 0, 0, 1, -1, 1, D::Peripheral, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        b.Debug->Reset();
        peripheral.Active = c.PeripheralActive;
        peripheral.Level = 1;
        b.Chip.SetIOBit(b.Bit("DDB0"), c.DD);
        b.Chip.SetIOBit(b.Bit("PORTB0"), c.PORT);
        b.Chip.SetIOBit(b.Bit("PUD"), c.PUD);
        b.Debug->Refresh();
        b.Debug->InstructionStep();
        if (c.User >= 0) b.Models->Pins.SetPinLevel(pin, static_cast<uint8_t>(c.User));
        b.Debug->InstructionStep();
        const TDbgPin& p = b.Models->Pins.Pins[pin];
        EXPECT_EQ(p.Level, c.Level);
        EXPECT_EQ(p.Analog, c.Level * 1023);
        EXPECT_EQ(p.Driver, c.Driver);
        EXPECT_EQ(p.Driven, c.Driven);
        b.Debug->InstructionStep();
        EXPECT_EQ(b.GetBit("PINB0"), c.Level);
    }
}

TEST_P(Peripherals, HeldUserLevelEndsWhenThePortTakesThePin) {
    TBench b("ATMega128", GetParam());
    const int32_t pin = b.Pin("PB0");
    TDbgPins& pins = b.Models->Pins;
    b.SetBit("PORTB0", true);   // pull-up on the input
    b.Debug->InstructionStep();
    EXPECT_EQ(pins.PinLevel(pin), 1);
    pins.SetPinLevel(pin, 0);
    b.Debug->InstructionStep();
    EXPECT_EQ(pins.PinLevel(pin), 0);
    b.SetBit("DDB0", true);      // the port drives 1
    b.Debug->InstructionStep();
    EXPECT_EQ(pins.PinLevel(pin), 1);
    b.SetBit("DDB0", false);     // an input again: the pull-up, no longer the user
    b.Debug->InstructionStep();
    EXPECT_EQ(pins.PinLevel(pin), 1);
    EXPECT_EQ(pins.Pins[pin].Driver, TPinDriver::PullUp);

    pins.SetPinLevel(pin, 0);
    b.Debug->Reset();            // the reset ends it too
    b.SetBit("PORTB0", true);
    b.Debug->InstructionStep();
    EXPECT_EQ(pins.PinLevel(pin), 1);
}

TEST_P(Peripherals, LevelsSetOnDrivenPinsGoToTheirDrivers) {
    TBench b("ATMega128", GetParam());
    TDbgPins& pins = b.Models->Pins;
    const int32_t pin = b.Pin("PB1");
    b.SetBit("DDB1", true);
    pins.SetPinLevel(pin, 1);
    EXPECT_TRUE(b.GetBit("PORTB1"));
    EXPECT_FALSE(pins.Pins[pin].Held);
    b.SetBit("DDB1", false);
    b.SetBit("PORTB1", false);
    pins.SetPinAnalog(pin, 511);
    EXPECT_EQ(pins.PinLevel(pin), 0);
    pins.SetPinAnalog(pin, 512);
    EXPECT_EQ(pins.PinLevel(pin), 1);
    EXPECT_EQ(pins.GetPinAnalog(pin), 512);
    EXPECT_EQ(pins.PinLevel(-1), 0);
    EXPECT_EQ(pins.PinLevel(pins.PinCount()), 0);
    pins.SetPinLevel(-1, 1);   // ignored
}

// The edge that ends OUT PORTB moves the pin at once; PINB takes it through the
// synchronizer one cycle later, so IN right after the OUT reads the old level and IN after
// a NOP the new one. A stop right after the OUT, stepped or run to, shows the new level.
TEST_P(Peripherals, PinMovesAtOnceAndPINFollowsACycleLater) {
    TBench b("ATMega128", GetParam());
    const uint16_t program[] = {
        0xE001,   // LDI r16,1
        0xBB07,   // OUT DDRB,r16
        0xBB08,   // OUT PORTB,r16
        0xB316,   // IN r17,PINB
        0x0000,   // NOP
        0xB326,   // IN r18,PINB
    };
    std::copy(std::begin(program), std::end(program), b.Chip.Pgm.Words.begin());
    const int32_t pin = b.Pin("PB0");
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "run" : "steps");
        b.Debug->Reset();
        if (run) {
            b.Debug->StopAddress = 3;
            b.Debug->Run();
        } else {
            for (int i = 0; i < 3; ++i) b.Debug->InstructionStep();
        }
        ASSERT_EQ(b.Debug->CPU().PC, 3);
        EXPECT_EQ(b.Models->Pins.PresentPin(pin).Level, 1);
        EXPECT_EQ(b.Models->Pins.PresentPin(pin).Driver, TPinDriver::Port);
        EXPECT_EQ(b.Models->Pins.PinLevel(pin), 0);
        for (int i = 0; i < 3; ++i) b.Debug->InstructionStep();
        EXPECT_EQ(b.Chip.SRAM.Values[17], 0);
        EXPECT_EQ(b.Chip.SRAM.Values[18], 1);
        EXPECT_EQ(b.Models->Pins.PinLevel(pin), 1);
    }
    b.Debug->StopAddress = -1;
}

// ---- prescalers and timers -------------------------------------------------------------

// What the three chips share: Timer0 with CK and CK / 8, Timer1 with the same TCCR1A/B
// layout, TCNT1, ICR1 and a capture pin.
struct TTimerCase {
    const char* Chip;
    bool Fast;
};

class Timers : public ::testing::TestWithParam<TTimerCase> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};
};

INSTANTIATE_TEST_SUITE_P(ChipsAndPaths, Timers,
                         ::testing::Values(TTimerCase{"AT90S2313", true}, TTimerCase{"AT90S2313", false},
                                           TTimerCase{"ATMega163", true}, TTimerCase{"ATMega163", false},
                                           TTimerCase{"ATMega128", true}, TTimerCase{"ATMega128", false}),
                         [](const auto& info) {
                             return std::string(info.param.Chip) + (info.param.Fast ? "Fast" : "Reference");
                         });

TEST_P(Timers, OverflowAtCKAndAtCKOver8) {
    TBench b(GetParam().Chip, GetParam().Fast);
    b.Set("TCCR0", 1);   // CK
    b.RunTo(255);
    EXPECT_EQ(b.Get("TCNT0"), 255);
    EXPECT_FALSE(b.GetBit("TOV0"));
    b.RunTo(256);
    EXPECT_EQ(b.Get("TCNT0"), 0);
    EXPECT_TRUE(b.GetBit("TOV0"));   // in the cycle that took it from 255 to 0

    b.Debug->Reset();
    b.Set("TCCR0", 2);   // CK / 8: counts when the prescaler reaches 8, 16, 24 ...
    b.RunTo(7);
    EXPECT_EQ(b.Get("TCNT0"), 0);
    b.RunTo(8);
    EXPECT_EQ(b.Get("TCNT0"), 1);
    b.RunTo(8 * 256 - 1);
    EXPECT_FALSE(b.GetBit("TOV0"));
    b.RunTo(8 * 256);
    EXPECT_TRUE(b.GetBit("TOV0"));
    EXPECT_EQ(b.Get("TCNT0"), 0);
}

TEST_P(Timers, PhaseCorrectCountsUpThenDown) {
    TBench b(GetParam().Chip, GetParam().Fast);
    b.Set("TCCR1A", 1);   // phase correct, 8 bit, TOV at BOTTOM
    b.Set("TCCR1B", 1);
    b.RunTo(1);
    EXPECT_TRUE(b.GetBit("TOV1"));   // it started at BOTTOM
    b.SetBit("TOV1", false);
    b.RunTo(255);
    EXPECT_EQ(b.Get("TCNT1L"), 255);
    b.RunTo(300);
    EXPECT_EQ(b.Get("TCNT1L"), 210);
    EXPECT_FALSE(b.GetBit("TOV1"));
    b.RunTo(510);
    EXPECT_EQ(b.Get("TCNT1L"), 0);
    EXPECT_FALSE(b.GetBit("TOV1"));
    b.RunTo(511);
    EXPECT_TRUE(b.GetBit("TOV1"));
    EXPECT_EQ(b.Get("TCNT1L"), 1);
}

TEST_P(Timers, SixteenBitRegistersThroughTEMP) {
    TBench b(GetParam().Chip, GetParam().Fast);
    TDbgCPU& cpu = b.Debug->CPU();
    cpu.WriteData(b.Address("OCR1AH"), 0x12);
    EXPECT_EQ(b.Get("OCR1AH"), 0);   // only TEMP so far
    cpu.WriteData(b.Address("OCR1AL"), 0x34);
    EXPECT_EQ(b.Get("OCR1AH"), 0x12);
    b.Chip.SRAM.Values[b.Address("ICR1L")] = 0x34;   // a capture's
    b.Chip.SRAM.Values[b.Address("ICR1H")] = 0x12;
    b.Chip.SRAM.Values[b.Address("TCNT1L")] = 0xFF;
    b.Chip.SRAM.Values[b.Address("TCNT1H")] = 0x01;
    EXPECT_EQ(cpu.ReadData(b.Address("TCNT1L")), 0xFF);
    b.Chip.SRAM.Values[b.Address("TCNT1H")] = 0x02;   // the count moved on
    EXPECT_EQ(cpu.ReadData(b.Address("TCNT1H")), 0x01);
    EXPECT_EQ(cpu.ReadData(b.Address("ICR1L")), 0x34);
    EXPECT_EQ(cpu.ReadData(b.Address("ICR1H")), 0x12);
}

TEST_P(Timers, NoiseCancelledCaptureNeedsFourSamples) {
    TBench b(GetParam().Chip, GetParam().Fast);
    TDbgPins& pins = b.Models->Pins;
    const int32_t icp = b.Loaded.Components.Timers.Timers[1].ICPin;
    ASSERT_GE(icp, 0);
    b.Set("TCCR1B", (1 << 7) | (1 << 6) | 1);   // ICNC1, ICES1 (rising), CK
    b.RunTo(20);
    pins.SetPinLevel(icp, 1);
    b.RunTo(23);
    pins.SetPinLevel(icp, 0);
    b.RunTo(40);
    EXPECT_FALSE(b.GetBit("ICF1"));
    pins.SetPinLevel(icp, 1);
    b.RunTo(44);
    EXPECT_TRUE(b.GetBit("ICF1"));
    // The fourth sample was taken in cycle 44, where TCNT1 read 43.
    EXPECT_EQ(b.Get("ICR1L"), 43);
    EXPECT_EQ(b.Get("ICR1H"), 0);
}

TEST_P(Peripherals, CompareOutputDrivesItsPin) {
    TBench b("ATMega128", GetParam());
    const int32_t oc1a = b.Pin("PB5");
    TDbgPins& pins = b.Models->Pins;
    b.Set("OCR1AL", 10);
    b.SetBit("DDB5", true);
    b.Set("TCCR1A", 1 << 6);   // COM1A = 1: toggle, normal mode
    b.Set("TCCR1B", 1);
    b.RunTo(10);
    EXPECT_EQ(pins.PinLevel(oc1a), 0);
    b.RunTo(12);
    EXPECT_TRUE(b.GetBit("OCF1A"));
    EXPECT_EQ(pins.PinLevel(oc1a), 1);
    EXPECT_EQ(pins.Pins[oc1a].Driver, TPinDriver::Peripheral);
    b.SetBit("DDB5", false);   // no longer an output
    b.Debug->InstructionStep();
    EXPECT_NE(pins.Pins[oc1a].Driver, TPinDriver::Peripheral);
}

// PB7 of the ATmega128 carries OC2 and OC1C through the output compare modulator: one
// enabled output alone drives the pin; both give their AND while PORTB7 is 0, their OR
// while it is 1.
TEST_P(Peripherals, CompareModulatorCombinesOC1CAndOC2) {
    TBench b("ATMega128", GetParam());
    const int32_t pb7 = b.Pin("PB7");
    const TCustomTimers& timers = b.Loaded.Components.Timers;
    EXPECT_EQ(timers.Timers[1].OCPins[2], pb7);
    EXPECT_EQ(timers.Timers[2].OCPins[0], pb7);
    TCompareChannel& oc1c = b.Models->Timers.Timers[1]->Channels[2];
    TCompareChannel& oc2 = b.Models->Timers.Timers[2]->Channels[0];
    struct TCase {
        int COM1C, COM2, OC1C, OC2, PORTB7;
        uint8_t Level;
        TPinDriver Driver;
    };
    using D = TPinDriver;
    const TCase cases[] = {
        {1, 0, 1, 0, 0, 1, D::Peripheral},   // OC1C alone
        {0, 1, 1, 0, 0, 0, D::Peripheral},   // OC2 alone
        {1, 1, 1, 0, 0, 0, D::Peripheral},   // AND
        {1, 1, 1, 1, 0, 1, D::Peripheral},
        {1, 1, 1, 0, 1, 1, D::Peripheral},   // OR
        {1, 1, 0, 0, 1, 0, D::Peripheral},
        {0, 0, 1, 1, 0, 0, D::Port},         // the port's own level
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        b.SetBit("DDB7", true);
        b.Set("TCCR1A", static_cast<uint8_t>(c.COM1C << 2));   // COM1C: toggle
        b.Set("TCCR2", static_cast<uint8_t>(c.COM2 << 4));     // COM2: toggle
        b.SetBit("PORTB7", c.PORTB7);
        oc1c.OCLevel = static_cast<uint8_t>(c.OC1C);
        oc2.OCLevel = static_cast<uint8_t>(c.OC2);
        b.Debug->InstructionStep();
        EXPECT_EQ(b.Models->Pins.PinLevel(pb7), c.Level);
        EXPECT_EQ(b.Models->Pins.Pins[pb7].Driver, c.Driver);
    }
}

TEST_P(Peripherals, ForceOutputCompareActsInCTC) {
    TBench b("ATMega128", GetParam());
    const int32_t oc1a = b.Pin("PB5");
    b.SetBit("DDB5", true);
    b.Set("OCR1AL", 200);
    b.Set("TCCR1A", 1 << 6);    // toggle
    b.Set("TCCR1B", 1 << 3);    // WGM 4: CTC, stopped
    b.SetBit("FOC1A", true);
    b.RunTo(b.Cycles() + 2);
    EXPECT_EQ(b.Models->Pins.PinLevel(oc1a), 1);
    EXPECT_FALSE(b.GetBit("FOC1A"));
    EXPECT_FALSE(b.GetBit("OCF1A"));   // forcing sets no flag
}

// Where ICR1 is TOP the capture pin is disconnected: an edge neither moves TOP nor sets
// ICF1, and the count runs on.
TEST_P(Peripherals, EdgeOnICP1LeavesATopOfICR1) {
    TBench b("ATMega128", GetParam());
    const int32_t icp = b.Loaded.Components.Timers.Timers[1].ICPin;
    b.Set("ICR1H", 1000 >> 8);
    b.Set("ICR1L", 1000 & 0xFF);
    b.Set("TCCR1B", (1 << 7) | (1 << 6) | (1 << 4) | (1 << 3) | 1);   // ICNC1, ICES1, WGM 12: CTC to ICR1, CK
    b.RunTo(30);
    b.Models->Pins.SetPinLevel(icp, 1);
    b.Debug->CycleLimit = 500;
    b.Debug->Run();   // the fast path passes the quiet cycles after the edge at once
    ASSERT_EQ(b.Cycles(), 500u);
    EXPECT_EQ(b.Get("ICR1L"), 1000 & 0xFF);
    EXPECT_EQ(b.Get("ICR1H"), 1000 >> 8);
    EXPECT_FALSE(b.GetBit("ICF1"));
    EXPECT_EQ(b.Get("TCNT1L"), 500 & 0xFF);
    EXPECT_EQ(b.Get("TCNT1H"), 500 >> 8);
}

TEST_P(Peripherals, PrescalerResetRestartsTheCount) {
    TBench b("ATMega128", GetParam());
    b.Set("TCCR1B", 2);   // CK / 8
    b.RunTo(13);
    EXPECT_EQ(b.Get("TCNT1L"), 1);
    b.SetBit("PSR321", true);
    // The reset in the next cycle: the count 13 falls to 0, which fires the divide-by-8
    // output once more (bit 2 of 13 was set); then the count starts again from 0.
    b.RunTo(14);
    EXPECT_FALSE(b.GetBit("PSR321"));
    EXPECT_EQ(b.Get("TCNT1L"), 2);
    b.RunTo(21);
    EXPECT_EQ(b.Get("TCNT1L"), 2);
    b.RunTo(22);
    EXPECT_EQ(b.Get("TCNT1L"), 3);
}

// Phase and frequency correct PWM with TOP = OCRnA (mode 9): an OCRnA written while the
// count runs down reaches the compare value, and with it TOP, at BOTTOM.
TEST_P(Peripherals, BufferedTopOfOCRAReachesTheCountAtBottom) {
    for (const std::string n : {"1", "3"}) {
        SCOPED_TRACE("Timer" + n);
        TBench b("ATMega128", GetParam());
        const auto runTo = [&b](uint64_t cycle) {   // runs, so that the fast path works from its decoding
            b.Debug->CycleLimit = cycle;
            b.Debug->Run();
        };
        b.Set("OCR" + n + "AL", 50);
        b.Set("TCCR" + n + "A", 1);                   // WGM n0
        b.Set("TCCR" + n + "B", (1 << 4) | 1);        // WGM n3, CK
        runTo(60);                                    // up to 50 in cycle 50, then down
        EXPECT_EQ(b.Get("TCNT" + n + "L"), 40);
        b.Set("OCR" + n + "AL", 20);                  // buffered until BOTTOM in cycle 101
        runTo(110);
        EXPECT_EQ(b.Get("TCNT" + n + "L"), 10);
        runTo(125);                                   // up to 20 in cycle 120, then down
        EXPECT_EQ(b.Get("TCNT" + n + "L"), 15);
        EXPECT_EQ(b.Get("TCNT" + n + "H"), 0);
    }
}

// Words of a program that stores each value at its data address (LDI r16; STS).
std::vector<uint16_t> StoreWords(const std::vector<std::pair<int32_t, uint8_t>>& stores) {
    std::vector<uint16_t> words;
    for (const auto& [address, value] : stores) {
        words.push_back(static_cast<uint16_t>(0xE000 | ((value & 0xF0) << 4) | (value & 0x0F)));   // LDI r16
        words.push_back(0x9300);                                                                  // STS k,r16
        words.push_back(static_cast<uint16_t>(address));
    }
    return words;
}

// A program write to TCNT takes away the compare match of the next timer clock: TCNT
// written to the compare value while the timer counts leaves OCF clear; written below it,
// the count reaches the match as usual. Every timer with a compare unit, under both CTC
// processes (ATMega128: process 1, ATMega163: process 0).
TEST_P(Peripherals, WritingTCNTBlocksTheNextCompareMatch) {
    for (const char* chip : {"ATMega128", "ATMega163"}) {
        TBench b(chip, GetParam());
        const TCustomTimers& timers = b.Loaded.Components.Timers;
        for (int32_t t = 0; t < timers.Count; ++t) {
            const TCustomTimer& d = timers.Timers[t];
            if (!d.OCRL[0].Present() || !d.TCNTL.Present()) continue;
            SCOPED_TRACE(std::string(chip) + " timer " + d.NumberText);
            const TIOBitRef cs = b.Chip.IOBitRef(d.CS[0]);
            std::vector<std::pair<int32_t, uint8_t>> stores;
            if (d.OCRH[0].Present()) stores.push_back({d.OCRH[0].Address, 0});
            stores.push_back({d.OCRL[0].Address, 100});
            stores.push_back({cs.Address, static_cast<uint8_t>(1 << cs.Bit)});   // CK
            if (d.TCNTH.Present()) stores.push_back({d.TCNTH.Address, 0});
            stores.push_back({d.TCNTL.Address, 100});
            std::vector<uint16_t> words = StoreWords(stores);
            const size_t blocked = words.size();
            words.insert(words.end(), {0, 0, 0, 0});
            const std::vector<uint16_t> again = StoreWords({{d.TCNTL.Address, 97}});
            words.insert(words.end(), again.begin(), again.end());
            const size_t matched = words.size();
            words.insert(words.end(), {0, 0, 0, 0, 0, 0});
            b.Debug->Reset();
            std::copy(words.begin(), words.end(), b.Chip.Pgm.Words.begin());
            const auto runTo = [&b](size_t word) {
                b.Debug->StopAddress = static_cast<int32_t>(word);
                b.Debug->Run();
                ASSERT_EQ(b.Debug->CPU().PC, word);
            };
            runTo(blocked + 4);
            EXPECT_FALSE(b.Chip.GetIOBit(d.OCF[0]));
            EXPECT_GT(b.Chip.SRAM.Values[d.TCNTL.Address], 100);
            runTo(matched + 6);
            EXPECT_TRUE(b.Chip.GetIOBit(d.OCF[0]));
            b.Debug->StopAddress = -1;
        }
    }
}

TEST(PeripheralBinding, MissingPrescalerIsABindMessageAndHooksLeaveWithTheirTimer) {
    TMessageContext messages;
    TMessageScope scope(messages);
    TBench b("ATMega128", true);
    const int32_t tcnt1 = b.Address("TCNT1L");
    EXPECT_TRUE(b.Chip.SRAM.ReadActions[tcnt1]);
    auto& prescalers = b.Loaded.Components.Timers.Prescalers;
    prescalers.erase(prescalers.begin());   // the one serving Timer0
    b.Debug->Bind();
    EXPECT_EQ(b.Debug->BindMessages, std::vector<std::string>{"Can not find TCPrescaler for Timer0"});
    b.Set("TCCR0", 1);
    b.RunTo(50);
    EXPECT_EQ(b.Get("TCNT0"), 0);   // no prescaled clock

    b.Models.reset();
    EXPECT_FALSE(b.Chip.SRAM.ReadActions[tcnt1]);
    EXPECT_FALSE(b.Chip.SRAM.WriteActions[tcnt1]);
}

// ---- whole programs on the three chips ------------------------------------------------

// The timer program with the user's edits mixed in: a level on PD6 and OCR1A.
TEST(PeripheralLockstep, TimerProgramOnEveryChip) {
    ForEachChip("timers.c", [](const TChipProgram& c, const test::TAvrProgram& program) {
        const size_t steps = test::Lockstep(c, program, [](int step, TBench& b) {
            if (step % 997 == 500) b.Models->Pins.SetPinLevel(b.Pin("PD6"), step / 997 % 2);
            if (step % 1499 == 700) b.Set("OCR1AL", static_cast<uint8_t>(step));
        });
        EXPECT_LT(steps, 200000u);
    });
}

// The ADC's input moves between steps; a stopwatch stops now and then and restarts after
// the windows were updated.
TEST(PeripheralLockstep, AnalogProgramOnEveryChip) {
    ForEachChip("analog.c", [](const TChipProgram& c, const test::TAvrProgram& program) {
        const size_t steps = test::Lockstep(c, program, [](int step, TBench& b) {
            if (step == 0) {
                TStopwatch& stopwatch = b.Models->ProcessTime.Stopwatches[1];
                stopwatch.StopEnable = stopwatch.ClearAfterStop = true;
                stopwatch.StopCycles = 777;
            }
            if (step % 53 == 7) b.Models->ADC.Input = step * 37 % 1024;
            if (step % 211 == 100) b.Debug->Refresh();
        });
        EXPECT_LT(steps, 200000u);
    });
}

// The echo program gets whatever frames the user's RXD levels make.
TEST(PeripheralLockstep, USARTProgramOnEveryChip) {
    ForEachChip("usart_echo.c", "-DFORMAT=0 -DUSE_ISR", [](const TChipProgram& c, const test::TAvrProgram& program) {
        const size_t steps = test::Lockstep(c, program, [](int step, TBench& b) {
            if (step % 151 == 75)
                b.Models->Pins.SetPinLevel(b.Loaded.Components.USARTs.USARTs[0].RXDPin, step / 151 % 3 != 0);
        });
        EXPECT_LT(steps, 200000u);
    });
}

// Loops that write I/O registers, alone and beside timer outputs, the SPI, an EEPROM write
// and an interrupt on the pins and registers they write (a stopped timer's compare value
// taken in one mode and counted in another; pins the user holds at 0, which the port then
// takes at the same level): step by step, and in runs of changing lengths, each with the
// reference's state.
TEST(PeripheralLockstep, IOWritingLoops) {
    const char* const loops[] = {"x += PINB", "PORTB ^= 1", "PORTB = i", "EEAR = i", "TCNT0 = i",
                                 "OCR1A = i", "PORTB = i, PINB read at once", "DDRB = i, PORTB = i",
                                 "OCR1A = 300 - i stopped, then PWM"};
    for (const bool busy : {false, true}) {
        for (size_t loop = 0; loop < std::size(loops); ++loop) {
            SCOPED_TRACE(std::string(loops[loop]) + (busy ? ", busy" : ""));
            TMessageContext messages;
            TMessageScope scope(messages);
            const test::TAvrProgram program = test::BuildAvrProgram(
                "io_loops.c", "atmega128", "-DLOOP=" + std::to_string(loop) + (busy ? " -DBUSY" : ""));
            const bool userHolds = loop == 7;
            test::Lockstep(test::chips[2], program, [userHolds](int step, TBench& b) {
                if (!userHolds || step != 0) return;
                for (int n = 0; n < 8; ++n) b.Models->Pins.SetPinLevel(b.Pin("PB" + std::to_string(n)), 0);
            });
            TBench fast("ATMega128", true, program.Hex), reference("ATMega128", false, program.Hex);
            test::RunsAgree(fast, reference, program.StopWord, 100000, [](int run) { return 1 + run * 7919 % 211; });
            ASSERT_EQ(reference.Debug->CPU().PC, program.StopWord);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The counts the program records, run by the fast run loop and by the reference path.
TEST(PeripheralPrograms, TimerCountsOnEveryChip) {
    ForEachChip("timers.c", [](const TChipProgram& c, const test::TAvrProgram& program) {
        for (bool fast : {true, false}) {
            TBench b(c.Chip, fast, program.Hex);
            RunToEnd(b, program);
            const uint8_t* result = &b.Chip.SRAM.Values[program.Result];
            EXPECT_EQ(result[0], 5);      // overflows: three at CK, two more at CK / 8
            EXPECT_EQ(result[1], 1);      // the compare interrupt in normal mode
            EXPECT_EQ(result[2], 6);      // CTC compares ...
            EXPECT_EQ(result[3], 0);      // ... and no overflow among them
            EXPECT_EQ(result[4], 0x34);   // TCNT1 through TEMP
            EXPECT_EQ(result[5], 0x12);
            EXPECT_EQ(result[6], 0x00);   // PINB right after OUT PORTB: the old level
            EXPECT_EQ(result[7], 0x5A);   // one instruction later: the new one
        }
    });
}

// INT0 driven by the program's own pin: two low pulses under each sense control, then a
// low level the third entry ends. ISC 1 means any change on the ATMega163 and is reserved
// on the other two. The comparator sees six toggles of its positive input; the ADC
// converts the input right-adjusted, then left-adjusted.
TEST(PeripheralPrograms, AnalogCountsOnEveryChip) {
    ForEachChip("analog.c", [](const TChipProgram& c, const test::TAvrProgram& program) {
        const bool mega163 = std::string(c.Chip) == "ATMega163";
        const bool adc = std::string(c.Chip) != "AT90S2313";
        for (bool fast : {true, false}) {
            TBench b(c.Chip, fast, program.Hex);
            b.Models->ADC.Input = 700;
            RunToEnd(b, program);
            const uint8_t* result = &b.Chip.SRAM.Values[program.Result];
            EXPECT_EQ(result[0], 2);                 // falling edges
            EXPECT_EQ(result[1], 2);                 // rising edges
            EXPECT_EQ(result[2], mega163 ? 4 : 0);   // any change, or reserved
            EXPECT_EQ(result[3], 3);                 // low level
            EXPECT_EQ(result[4], 6);
            EXPECT_EQ(result[5], 0);
            EXPECT_EQ(result[6] | result[7] << 8, adc ? 700 : 0);
            EXPECT_EQ(result[8] | result[9] << 8, adc ? 700 << 6 : 0);
        }
    });
}

// The flag cleared on entry is set again by the low pin in the next cycle; the run loop
// must see it although the handler reaches no I/O that would make the models catch up.
TEST(PeripheralPrograms, LowLevelInterruptReentersAsOnTheReferencePath) {
    TMessageContext messages;
    TMessageScope scope(messages);
    const test::TAvrProgram program = test::BuildAvrProgram("level_storm.S");
    TBench fast("ATMega128", true, program.Hex), reference("ATMega128", false, program.Hex);
    RunToEnd(fast, program);
    RunToEnd(reference, program);
    // Once after LDI, then after each of the loop's 2 x 100 instructions.
    EXPECT_EQ(reference.Chip.SRAM.Values[program.Result], 201);
    EXPECT_EQ(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values);
    EXPECT_EQ(fast.Debug->CPU().Cycles, reference.Debug->CPU().Cycles);
}

// The run loop of both paths in short runs of changing lengths: each ends in the same
// state, in the middle of handlers, right after SEI, RETI or an OUT to SREG alike, while
// models wake and sleep (the ADC, the EEPROM, the watchdog's resets).
TEST(PeripheralRuns, ShortRunsEndInTheReferenceState) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (const char* file : {"sreg_gates.S", "timer_interrupts.c", "analog.c", "eeprom.c", "watchdog.c"}) {
        SCOPED_TRACE(file);
        const test::TAvrProgram program = test::BuildAvrProgram(file);
        TBench fast("ATMega128", true, program.Hex), reference("ATMega128", false, program.Hex);
        // The watchdog program never ends.
        test::RunsAgree(fast, reference, program.StopWord, 600000, [](int run) { return 1 + run * 7919 % 293; });
    }
}

// Timer0's asynchronous prescaler reads TOSC1 (PG4) every cycle; the ports still learn
// that the pin moved, so PING follows a program toggling PORTG4 on the fast path too.
TEST(PeripheralRuns, AsynchronousClockPinStillReachesPIN) {
    TMessageContext messages;
    TMessageScope scope(messages);
    const uint16_t program[] = {
        0xE100,           // LDI r16,$10
        0x9110, 0x0065,   // loop: LDS r17,PORTG
        0x2710,           // EOR r17,r16
        0x9310, 0x0065,   // STS PORTG,r17
        0x9120, 0x0063,   // LDS r18,PING
        0xCFF8,           // RJMP loop
    };
    TBench fast("ATMega128", true), reference("ATMega128", false);
    for (TBench* b : {&fast, &reference}) {
        std::copy(std::begin(program), std::end(program), b->Chip.Pgm.Words.begin());
        b->Set("ASSR", 1 << 3);   // AS0
        b->Set("DDRG", 1 << 4);
    }
    test::RunsAgree(fast, reference, 0xFFFF, 3000, [](int run) { return 1 + run % 7; });
}

// SBI and CBI write ADCSRA back as they read it in their last cycle: a conversion that
// ends in that cycle has its ADIF cleared by the write-back on both paths.
TEST(PeripheralRuns, BitInstructionsReadTheFlagsOfTheirLastCycle) {
    TMessageContext messages;
    TMessageScope scope(messages);
    const uint16_t program[] = {
        0xEE02,   // LDI r16,$E2: ADEN, ADSC, ADFR, CK / 4
        0xB906,   // OUT ADCSRA,r16
        0x9A33,   // loop: SBI ADCSRA,ADIE
        0x9833,   // CBI ADCSRA,ADIE
        0xCFFD,   // RJMP loop
    };
    TBench fast("ATMega128", true), reference("ATMega128", false);
    for (TBench* b : {&fast, &reference}) std::copy(std::begin(program), std::end(program), b->Chip.Pgm.Words.begin());
    test::RunsAgree(fast, reference, 0xFFFF, 3000, [](int run) { return 5 + run % 61; });
}

// A flag set while the models catch up in a plain read ends the run for the dispatcher:
// 1000 x IN r24,PINB with a Timer0 overflow every 256 cycles enter the handler 4 times
// on both paths.
TEST(PeripheralRuns, FlagSetInTheCatchUpOfAReadIsTakenAtOnce) {
    TMessageContext messages;
    TMessageScope scope(messages);
    constexpr uint32_t main = 0x46, reads = 1000, stop = main + 9 + reads, handler = stop + 1;
    std::vector<uint16_t> words(handler + 2, 0);
    words[0] = 0x940C, words[1] = main;           // JMP main
    words[0x20] = 0x940C, words[0x21] = handler;  // Timer0 overflow: JMP handler
    const uint16_t setup[] = {0xE100, 0xBF0E, 0xEF0F, 0xBF0D,           // SP = $10FF
                              0xE001, 0xBF03, 0xE001, 0xBF07, 0x9478};  // TCCR0 = 1, TIMSK = TOIE0, SEI
    std::copy(std::begin(setup), std::end(setup), words.begin() + main);
    std::fill(words.begin() + main + 9, words.begin() + stop, 0xB386);  // IN r24,PINB
    words[stop] = 0xCFFF;                                                // RJMP .
    words[handler] = 0x9543, words[handler + 1] = 0x9518;                // INC r20, RETI
    uint64_t cycles[2] = {};
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "reference");
        TBench b("ATMega128", fast);
        std::copy(words.begin(), words.end(), b.Chip.Pgm.Words.begin());
        b.Chip.Pgm.Highest = static_cast<int32_t>(words.size() - 1);
        b.Debug->Reset();
        b.Debug->StopAddress = static_cast<int32_t>(stop);
        b.Debug->Run();
        ASSERT_EQ(b.Debug->CPU().PC, stop) << b.Debug->ErrorText;
        EXPECT_EQ(b.Chip.SRAM.Values[20], 4);
        cycles[fast] = b.Cycles();
    }
    EXPECT_EQ(cycles[0], cycles[1]);
}

// The run loop lets a sleeping CPU jump to the next event; every skipped cycle still
// counts as a step.
TEST(PeripheralPrograms, SleepBetweenOverflowsEndsAsOnTheReferencePath) {
    ForEachChip("sleep.c", [](const TChipProgram& c, const test::TAvrProgram& program) {
        TBench fast(c.Chip, true, program.Hex), reference(c.Chip, false, program.Hex);
        RunToEnd(fast, program);
        RunToEnd(reference, program);
        EXPECT_EQ(fast.Chip.SRAM.Values[program.Result], 5);
        EXPECT_EQ(fast.Debug->CPU().Cycles, reference.Debug->CPU().Cycles);
        EXPECT_EQ(fast.Debug->Instructions, reference.Debug->Instructions);
        EXPECT_EQ(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values);
    });
}

} // namespace
} // namespace zk
