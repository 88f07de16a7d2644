#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "PeripheralBench.h"
#include "tests/zentrik/chip/SetterChips.h"

namespace zk {
namespace {

using test::TBench;
using test::TLine;
using test::TUSARTPartner;
using TFrames = std::vector<TUSARTPartner::TFrame>;

// The UCSRA and UCSRB bits: the same positions on the three chips.
enum : uint8_t { RXC = 0x80, TXC = 0x40, UDRE = 0x20, FE = 0x10, DOR = 0x08, UPE = 0x04 };
enum : uint8_t { RXEN = 0x10, TXEN = 0x08, UCSZ2 = 0x04, RXB8 = 0x02, TXB8 = 0x01 };

struct TRegisters {
    const char* Chip;
    const char* UCSRB;
    const char* UBRR;
};
const TRegisters registers[] = {{"AT90S2313", "UCR", "UBRR"}, {"ATMega163", "UCSRB", "UBRR"}, {"ATMega128", "UCSR0B", "UBRR0L"}};

struct TPathCase {
    TRegisters Registers;
    bool Fast;
};

class USARTRegisters : public ::testing::TestWithParam<TPathCase> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};

    // The chip of the case with UBRR and UCSRB set as the user sets them.
    std::unique_ptr<TLine> Open(uint8_t ubrr, uint8_t ucsrb) {
        const TRegisters& r = GetParam().Registers;
        auto line = std::make_unique<TLine>(r.Chip, GetParam().Fast, "");
        line->Bench.Set(r.UBRR, ubrr);
        line->Bench.Set(r.UCSRB, ucsrb);
        return line;
    }
};

std::vector<TPathCase> PathCases() {
    std::vector<TPathCase> cases;
    for (const TRegisters& r : registers)
        for (bool fast : {true, false}) cases.push_back({r, fast});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ChipsAndPaths, USARTRegisters, ::testing::ValuesIn(PathCases()), [](const auto& info) {
    return std::string(info.param.Registers.Chip) + (info.param.Fast ? "Fast" : "Reference");
});

// UBRR 25 at 16 samples a bit: 416 cycles a bit. The first write starts at once and leaves
// UDRE set; the second waits and follows the first frame's stop bit; a third is lost. TXC
// comes after the second frame only.
TEST_P(USARTRegisters, TwoWritesWhileIdleAndTheBitTime) {
    const std::unique_ptr<TLine> opened = Open(25, TXEN);
    TLine& line = *opened;
    TBench& b = line.Bench;
    b.RunTo(10);
    const int32_t udr = line.Descriptor().UDR.Address;
    line.CPU().WriteData(udr, 0x55);
    EXPECT_TRUE(line.UCSRA() & UDRE);
    line.CPU().WriteData(udr, 0xC3);
    EXPECT_FALSE(line.UCSRA() & UDRE);
    line.CPU().WriteData(udr, 0x99);
    b.RunTo(10 + 10 * 416 + 100);
    EXPECT_FALSE(line.UCSRA() & TXC);
    EXPECT_TRUE(line.UCSRA() & UDRE);
    b.RunTo(10 + 20 * 416 + 100);
    EXPECT_TRUE(line.UCSRA() & TXC);
    EXPECT_EQ(line.Echoed(), (std::vector<uint16_t>{0x55, 0xC3}));

    // 0x55 alternates every bit: after the start bit each edge is one bit time on.
    const auto& edges = line.Partner.Edges;
    ASSERT_GE(edges.size(), 12u);
    EXPECT_EQ(edges[0].second, 1);   // TXEN takes the pin high
    EXPECT_EQ(edges[1].second, 0);   // the start bit
    for (size_t i = 2; i < 10; ++i) EXPECT_EQ(edges[i + 1].first - edges[i].first, 416u) << i;
    // The second start bit follows the first frame's stop bit at once.
    EXPECT_EQ(edges[11].second, 0);
    EXPECT_EQ(edges[11].first - edges[10].first, 416u);
}

// Frames arriving while RXC is set overrun; a stop bit of 0 is a framing error. Reading
// UDR clears RXC; the flags follow each frame.
TEST_P(USARTRegisters, OverrunAndFramingError) {
    const std::unique_ptr<TLine> opened = Open(3, RXEN);
    TLine& line = *opened;
    const int32_t udr = line.Descriptor().UDR.Address;
    line.Partner.Send(std::vector<uint16_t>{0x11});
    line.RunFrames(1);
    EXPECT_EQ(line.UCSRA() & (RXC | DOR | FE), RXC);
    line.Partner.Send(std::vector<uint16_t>{0x22});
    line.RunFrames(1);
    EXPECT_EQ(line.UCSRA() & (RXC | DOR | FE), RXC | DOR);
    EXPECT_EQ(line.CPU().ReadData(udr), 0x22);
    EXPECT_FALSE(line.UCSRA() & RXC);

    line.Partner.Send(TFrames{{0x33, false, true}});
    line.RunFrames(1);
    EXPECT_EQ(line.UCSRA() & (RXC | DOR | FE), RXC | FE);
    EXPECT_EQ(line.CPU().ReadData(udr), 0x33);
    line.Partner.Send(std::vector<uint16_t>{0x44});
    line.RunFrames(1);
    EXPECT_EQ(line.UCSRA() & (RXC | DOR | FE), RXC);
    EXPECT_EQ(line.CPU().ReadData(udr), 0x44);
}

// The status bits are the USART's: a read-modify-write of UCSRA keeps UDRE and RXC,
// and a one written to TXC clears it.
TEST_P(USARTRegisters, ProgramWritesKeepTheStatusBits) {
    const std::unique_ptr<TLine> opened = Open(3, RXEN | TXEN);
    TLine& line = *opened;
    const int32_t udr = line.Descriptor().UDR.Address;
    const int32_t ucsra = line.Descriptor().UCSRA.Address;
    line.CPU().WriteData(udr, 0x5A);
    line.Partner.Send(std::vector<uint16_t>{0x21});
    line.RunFrames(1);
    ASSERT_EQ(line.UCSRA() & (RXC | TXC | UDRE), RXC | TXC | UDRE);
    line.CPU().WriteData(ucsra, line.CPU().ReadData(ucsra));   // UCSRA |= 0
    EXPECT_EQ(line.UCSRA() & (RXC | TXC | UDRE), RXC | UDRE);
    line.CPU().WriteData(ucsra, 0);
    EXPECT_EQ(line.UCSRA() & (RXC | TXC | UDRE), RXC | UDRE);
    EXPECT_EQ(line.CPU().ReadData(udr), 0x21);
}

// Nine data bits with odd parity: the parity covers the ninth bit both ways, so that
// TXB8 and RXB8 of 1 change it.
TEST(USARTFrames, NineBitParityCoversTheNinthBit) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (bool fast : {true, false}) {
        TLine line("ATMega128", fast, "");
        TBench& b = line.Bench;
        b.Set("UBRR0L", 3);
        b.Set("UCSR0C", 0x36);   // odd parity, UCSZ 1 and 0
        b.Set("UCSR0B", RXEN | TXEN | UCSZ2 | TXB8);
        line.Partner.Send(TFrames{{0x1A5}, {0x0A5}, {0x1A4, true}});
        b.RunTo(10);
        line.CPU().WriteData(b.Address("UDR0"), 0xA5);
        line.RunFrames(1);
        EXPECT_EQ(line.UCSRA() & (RXC | UPE), RXC);
        EXPECT_TRUE(b.GetBit("RXB80"));
        EXPECT_EQ(line.CPU().ReadData(b.Address("UDR0")), 0xA5);
        line.RunFrames(1);
        EXPECT_EQ(line.UCSRA() & (RXC | UPE), RXC);
        EXPECT_FALSE(b.GetBit("RXB80"));
        line.CPU().ReadData(b.Address("UDR0"));
        line.RunFrames(1);
        EXPECT_EQ(line.UCSRA() & (RXC | UPE), RXC | UPE);
        EXPECT_EQ(line.Echoed(), (std::vector<uint16_t>{0x1A5}));
    }
}

// A frame whose parity bit is wrong sets the parity error flag however the chip names it:
// UPE0 on the ATmega128, PE on the ATmega323.
TEST(USARTFrames, WrongParityBitSetsTheParityErrorFlag) {
    TMessageContext messages;
    TMessageScope scope(messages);
    struct TCase {
        const char* Chip;
        const char *UBRRL, *UCSRB, *UCSRC;
        uint8_t EvenParity8Bit;
        const char* ParityError;
    };
    const TCase cases[] = {{"ATMega128", "UBRR0L", "UCSR0B", "UCSR0C", 0x26, "UPE0"},
                           {"ATMega323", "UBRRL", "UCSRB", "UCSRC", 0xA6, "PE"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chip);
        TLine line(c.Chip, true, "");
        TBench& b = line.Bench;
        b.Set(c.UBRRL, 3);
        b.Set(c.UCSRC, c.EvenParity8Bit);
        b.Set(c.UCSRB, RXEN | TXEN);
        line.Partner.Send(TFrames{{0x01, true}, {0x01}});
        line.RunFrames(1);
        EXPECT_TRUE(b.GetBit(c.ParityError));
        line.CPU().ReadData(line.Descriptor().UDR.Address);
        line.RunFrames(1);
        EXPECT_FALSE(b.GetBit(c.ParityError));
    }
}

// The made-up chip's UBRRH shares UCSRC's address: URSEL picks the register written; a
// read gives UBRRH, a read in the next cycle UCSRC.
TEST(USARTFrames, URSELSelectsUBRRHOrUCSRC) {
    TMessageContext messages;
    TMessageScope scope(messages);
    const std::vector<uint8_t> chipFile = test::GenerateChip(test::URSELChip().Text());
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "reference");
        TLine line(chipFile, fast);
        TBench& b = line.Bench;
        const std::vector<uint16_t> program = {
            0xE806,   // LDI r16, 0x86: URSEL, UCSZ1, UCSZ0
            0xBD00,   // OUT 0x20, r16
            0xE001,   // LDI r16, 0x01
            0xBD00,   // OUT 0x20, r16: UBRRH
            0xE002,   // LDI r16, 0x02
            0xB909,   // OUT 0x09, r16: UBRRL
            0xE008,   // LDI r16, TXEN
            0xB90A,   // OUT 0x0A, r16
            0xB510,   // IN r17, 0x20
            0xB520,   // IN r18, 0x20
            0xB530,   // IN r19, 0x20
            0x0000,   // NOP
            0xB540,   // IN r20, 0x20
            0xB90C,   // OUT 0x0C, r16: UDR
            0xCFFF,   // RJMP .-2
        };
        std::copy(program.begin(), program.end(), b.Chip.Pgm.Words.begin());
        b.Debug->Reset();
        TDbgCPU& cpu = line.CPU();
        while (cpu.PC < program.size() - 1) b.Debug->InstructionStep();
        EXPECT_EQ(b.Get("UCSRC"), 0x86);
        EXPECT_EQ(line.USART().ReadUBRR(), 0x102);
        EXPECT_EQ(cpu.Data(17), 0x01);
        EXPECT_EQ(cpu.Data(18), 0x86);
        EXPECT_EQ(cpu.Data(19), 0x86);
        EXPECT_EQ(cpu.Data(20), 0x01);
        b.RunTo(b.Cycles() + 12 * 259 * 16);
        EXPECT_EQ(line.Echoed(), (std::vector<uint16_t>{0x08}));
        const auto& edges = line.Partner.Edges;
        ASSERT_GE(edges.size(), 4u);
        EXPECT_EQ(edges[3].first - edges[2].first, 259u * 16);   // D3, the one high bit
    }
}

// ---- clocked mode ----------------------------------------------------------------------

// The far end of a clocked line at UCPOL 0: data changes after a rising XCK edge and is
// taken at the falling one. As the clock master (halfPeriod > 0) it drives XCK; either way
// it puts its bits onto RXD at the rising edges and samples TXD at the falling ones.
class TClockedPartner : public TDbgModel {
public:
    TClockedPartner(TDbgPins& pins, const TCustomUSART& usart, uint64_t halfPeriod)
        : pins_(pins), usart_(usart), half_(halfPeriod) {}

    std::deque<uint8_t> ToSend;
    std::vector<uint8_t> Sampled;
    std::vector<uint64_t> Falling;   // the cycles of the falling edges

    bool Tick() override {
        const uint64_t cycle = Time + 1;
        if (half_ && cycle % half_ == 0) pins_.SetPinLevel(usart_.XCKPin, !pins_.PinLevel(usart_.XCKPin));
        const uint8_t xck = pins_.PinLevel(usart_.XCKPin);
        if (xck && !last_ && !ToSend.empty()) {
            pins_.SetPinLevel(usart_.RXDPin, ToSend.front());
            ToSend.pop_front();
        }
        if (!xck && last_) {
            Sampled.push_back(pins_.PinLevel(usart_.TXDPin));
            Falling.push_back(cycle);
        }
        last_ = xck;
        return false;
    }
    // The first 8N1 frame among the samples, -1 when none is complete or its stop bit is 0.
    int32_t FirstFrame() const {
        const auto start = std::find(Sampled.begin(), Sampled.end(), 0);
        if (Sampled.end() - start < 10 || !start[9]) return -1;
        int32_t data = 0;
        for (int i = 0; i < 8; ++i) data |= start[1 + i] << i;
        return data;
    }

private:
    TDbgPins& pins_;
    const TCustomUSART& usart_;
    uint64_t half_;
    uint8_t last_ = 0;
};

// UMSEL set: the USART sends and receives a byte on XCK's edges, as the clock master (XCK
// an output: a period of 2 (UBRR + 1) cycles) and as the slave of the partner's clock.
TEST(USARTFrames, ClockedModeAsMasterAndAsSlave) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (bool master : {true, false}) {
        for (bool fast : {true, false}) {
            SCOPED_TRACE(std::string(master ? "master" : "slave") + (fast ? " fast" : " reference"));
            TBench b("ATMega128", fast);
            const TCustomUSART& usart = b.Loaded.Components.USARTs.USARTs[0];
            TClockedPartner partner(b.Models->Pins, usart, master ? 0 : 5);
            b.Debug->Attach(TDbgSlot::USARTs, partner);
            b.Debug->Start(false);
            partner.ToSend = {1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1};   // idle, then 0xA5 8N1
            b.Set("UBRR0L", 3);
            b.Set("DDRE", master ? 0x04 : 0x00);   // XCK0 on PE2
            b.Set("UCSR0C", 0x46);                 // UMSEL0, eight data bits
            b.Set("UCSR0B", RXEN | TXEN);
            b.RunTo(40);
            b.Debug->CPU().WriteData(b.Address("UDR0"), 0x5A);
            b.RunTo(400);
            EXPECT_EQ(partner.FirstFrame(), 0x5A);
            EXPECT_EQ(b.Get("UCSR0A") & (RXC | FE | DOR), RXC);
            EXPECT_EQ(b.Get("UDR0"), 0xA5);
            ASSERT_GE(partner.Falling.size(), 2u);
            EXPECT_EQ(partner.Falling[1] - partner.Falling[0], master ? 8u : 10u);
        }
    }
}

// ---- echo programs ---------------------------------------------------------------------

enum TFormat { F8N1 = 0, F7E2 = 1, F9MPCM = 2, DoubleSpeed = 3 };

struct TEchoCase {
    const char* Chip;
    const char* Mcu;
    TFormat Format;
    bool Interrupts;
};

std::string Name(const TEchoCase& c) {
    static const char* const formats[] = {"8N1", "7E2", "NineBits", "U2X"};
    return std::string(c.Chip) + formats[c.Format] + (c.Interrupts ? "Interrupts" : "Polled");
}

std::vector<TEchoCase> EchoCases() {
    std::vector<TEchoCase> cases;
    for (bool interrupts : {false, true}) {
        for (TFormat format : {F8N1, F9MPCM}) cases.push_back({"AT90S2313", "at90s2313", format, interrupts});
        for (TFormat format : {F8N1, F9MPCM, DoubleSpeed}) cases.push_back({"ATMega163", "atmega163", format, interrupts});
        for (TFormat format : {F8N1, F7E2, F9MPCM, DoubleSpeed}) cases.push_back({"ATMega128", "atmega128", format, interrupts});
    }
    return cases;
}

class USARTEcho : public ::testing::TestWithParam<TEchoCase> {
protected:
    TMessageContext messages;
    TMessageScope scope{messages};
};

INSTANTIATE_TEST_SUITE_P(Programs, USARTEcho, ::testing::ValuesIn(EchoCases()),
                         [](const auto& info) { return Name(info.param); });

// What the partner sends, the data frames the program keeps (and echoes), and the status
// it records for each (FE, DOR, UPE, RXB8).
struct TExchange {
    TFrames Sent;
    std::vector<uint16_t> Kept;
    std::vector<uint8_t> Status;
};

TExchange Exchange(const TEchoCase& c) {
    const bool multiprocessor = c.Format == F9MPCM && std::string(c.Chip) != "AT90S2313";
    if (multiprocessor)   // data frames count only after this slave's address 0x55
        return {{{0x1AA}, {0x011}, {0x022}, {0x155}, {0x033}, {0x044}, {0x0FF}, {0x1AA}, {0x066}, {0x155}, {0x077},
                 {0x088}, {0x099}},
                {0x033, 0x044, 0x0FF, 0x077, 0x088, 0x099},
                {0, 0, 0, 0, 0, 0}};
    if (c.Format == F9MPCM)
        return {{{0x100}, {0x0FF}, {0x1A5}, {0x05A}, {0x181}, {0x001}},
                {0x100, 0x0FF, 0x1A5, 0x05A, 0x181, 0x001},
                {1, 0, 1, 0, 1, 0}};
    if (c.Format == F7E2)
        return {{{0x41}, {0x00}, {0x7F}, {0x2A, true}, {0x55}, {0x13}},
                {0x41, 0x00, 0x7F, 0x2A, 0x55, 0x13},
                {0, 0, 0, UPE, 0, 0}};
    return {{{0x41}, {0x00}, {0xFF}, {0x5A}, {0xA5}, {0x7E}}, {0x41, 0x00, 0xFF, 0x5A, 0xA5, 0x7E}, {0, 0, 0, 0, 0, 0}};
}

// The program takes each frame once, polled (fails while reading UDR leaves RXC set) or
// from its interrupts (the vectors leave RXC and UDRE to UDR), and the echo comes back in
// the same format.
TEST_P(USARTEcho, PartnerGetsEveryFrameBack) {
    const TEchoCase& c = GetParam();
    const std::string flags =
        "-DFORMAT=" + std::to_string(c.Format) + (c.Interrupts ? " -DUSE_ISR" : "");
    const test::TAvrProgram program = test::BuildAvrProgram("usart_echo.c", c.Mcu, flags);
    const TExchange exchange = Exchange(c);
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "reference");
        TLine line(c.Chip, fast, program.Hex);
        ASSERT_NO_FATAL_FAILURE(line.Echo(program, exchange.Sent));
        const uint8_t* result = &line.Bench.Chip.SRAM.Values[program.Result];
        ASSERT_EQ(result[0], exchange.Kept.size());
        for (size_t i = 0; i < exchange.Kept.size(); ++i) {
            EXPECT_EQ(result[1 + i], exchange.Kept[i] & 0xFF) << i;
            EXPECT_EQ(result[1 + exchange.Kept.size() + i], exchange.Status[i]) << i;
        }
        EXPECT_EQ(line.Echoed(), exchange.Kept);
    }
}

// The run loop against the reference while frames go out beside a Timer0 interrupt, the
// user changing the baud rate and the double speed between runs, in the middle of frames:
// each run ends in the same state on both paths.
TEST(USARTRuns, BaudRateChangedWhileSending) {
    test::ForEachChip("usart_send.c", [](const test::TChipProgram& c, const test::TAvrProgram& program) {
        TBench fast(c.Chip, true, program.Hex), reference(c.Chip, false, program.Hex);
        const TCustomUSART& d = fast.Loaded.Components.USARTs.USARTs[0];
        for (int run = 0; reference.Debug->CPU().PC != program.StopWord; ++run) {
            ASSERT_LT(run, 200) << "the program does not reach its end";
            for (TBench* b : {&fast, &reference}) {
                if (run % 3 == 1) b->Chip.SRAM.Values[d.UBRRL.Address] = static_cast<uint8_t>(2 + run % 7);
                if (run % 4 == 2 && d.U2X >= 0) b->Chip.SetIOBit(d.U2X, run % 8 == 2);
                b->Debug->Refresh();
                b->Debug->CycleLimit = b->Debug->CyclesFromStart() + 300 + run % 7 * 53;
                b->Debug->Run();
            }
            const std::string where = "run " + std::to_string(run);
            ASSERT_EQ(fast.Debug->CPU().PC, reference.Debug->CPU().PC) << where;
            ASSERT_EQ(fast.Debug->CPU().Cycles, reference.Debug->CPU().Cycles) << where;
            ASSERT_EQ(fast.Chip.SRAM.Values, reference.Chip.SRAM.Values) << where;
            test::ExpectSameModels(fast.Loaded, *fast.Models, reference.Loaded, *reference.Models, where);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
        }
        EXPECT_EQ(fast.Chip.SRAM.Values[program.Result], 12);
    });
}

} // namespace
} // namespace zk
