// USART byte streams on our simulator and on libsimavr, with the same avr-gcc program.
#include <gtest/gtest.h>

#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_io.h>

#include <string>
#include <vector>

#include "PeripheralBench.h"
#include "SimavrMachine.h"

namespace zk {
namespace {

constexpr size_t resultBytes = 13;   // the echo program's count, data and status
const std::vector<uint8_t> sent = {0x41, 0x00, 0xFF, 0x5A, 0xA5, 0x7E};

struct TStream {
    std::vector<uint8_t> Echoed;
    std::vector<uint8_t> Result;
};

TStream RunOurs(const test::TAvrProgram& program) {
    test::TLine line("ATMega128", true, program.Hex);
    std::vector<test::TUSARTPartner::TFrame> frames;
    for (uint8_t byte : sent) frames.push_back({byte});
    line.Echo(program, frames);
    TStream stream;
    for (uint16_t data : line.Echoed()) stream.Echoed.push_back(static_cast<uint8_t>(data));
    const uint8_t* result = &line.Bench.Chip.SRAM.Values[program.Result];
    stream.Result.assign(result, result + resultBytes);
    return stream;
}

// libsimavr takes and gives whole bytes through its UART IRQs; it neither sleeps in a
// polling loop nor prints what the program sends.
TStream RunSimavr(const test::TAvrProgram& program) {
    TStream stream;
    avr_t* avr = test::MakeSimavr(program, "atmega128", "ATMega128");
    if (!avr) return stream;
    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(
        avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
        [](avr_irq_t*, uint32_t value, void* param) { static_cast<std::vector<uint8_t>*>(param)->push_back(value); },
        &stream.Echoed);
    auto runTo = [avr](auto done) {
        for (uint64_t guard = 0; !done() && guard < 10000000; ++guard) {
            const int state = avr_run(avr);
            if (state == cpu_Done || state == cpu_Crashed) return;
        }
    };
    runTo([avr] { return avr->cycle >= 500; });   // the program sets the USART up
    avr_irq_t* input = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    for (uint8_t byte : sent) avr_raise_irq(input, byte);
    runTo([&] { return avr->pc == program.StopWord * 2; });
    EXPECT_EQ(avr->pc, program.StopWord * 2);
    const avr_cycle_count_t end = avr->cycle + 20000;
    runTo([&] { return avr->cycle >= end; });
    stream.Result.assign(avr->data + program.Result, avr->data + program.Result + resultBytes);
    avr_terminate(avr);
    return stream;
}

// The bytes, the program's record of them and the echo agree, polled and from the
// interrupts. libsimavr moves whole bytes after a byte time rather than bits on the pins,
// so only the streams are compared, not when each byte came: our timing follows the
// datasheet's bit by bit frames.
TEST(USARTAgainstSimavr, EchoStreamsAgree) {
    TMessageContext messages;
    TMessageScope scope(messages);
    for (const char* flags : {"-DFORMAT=0", "-DFORMAT=0 -DUSE_ISR"}) {
        SCOPED_TRACE(flags);
        const test::TAvrProgram program = test::BuildAvrProgram("usart_echo.c", "atmega128", flags);
        const TStream ours = RunOurs(program);
        const TStream theirs = RunSimavr(program);
        EXPECT_EQ(ours.Echoed, sent);
        EXPECT_EQ(ours.Echoed, theirs.Echoed);
        EXPECT_EQ(ours.Result, theirs.Result);
        EXPECT_EQ(ours.Result[0], sent.size());
    }
}

} // namespace
} // namespace zk
