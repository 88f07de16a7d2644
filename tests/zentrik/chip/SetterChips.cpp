/*
 * Builds the made-up chip descriptions declared in SetterChips.h, each a TDescription with
 * register lines and, for some, a pin text or sleep mode names. Each register line holds a number,
 * the register's name, and either eight bit names (with - for an unnamed bit) or a lone dot.
 */
#include "SetterChips.h"

namespace zk::test {

namespace {

// Appends the lines after whatever a new TDescription already holds, then sets the pin text.
TDescription With(std::vector<std::string> registers, const std::string& pins = {}) {
    TDescription description;
    description.Registers.insert(description.Registers.end(), registers.begin(), registers.end());
    description.Pins = pins;
    return description;
}

} // namespace

TDescription URSELChip() {
    // UBRRH and UCSRC both carry 20, sharing one address. The pin text has one block per pin,
    // split by a blank line: a number, the port pin, :in or :out, and its function.
    return With({"09 UBRRL .", "20 UBRRH - - - - UBRR11 UBRR10 UBRR9 UBRR8",
                 "0A UCSRB RXCIE TXCIE UDRIE RXEN TXEN UCSZ2 RXB8 TXB8", "0B UCSRA RXC TXC UDRE FE DOR UPE U2X MPCM",
                 "20 UCSRC URSEL UMSEL UPM1 UPM0 USBS UCSZ1 UCSZ0 UCPOL", "0C UDR .",
                 "10 PIND - - - PIND4 - - PIND1 PIND0", "11 DDRD - - - DDD4 - - DDD1 DDD0",
                 "12 PORTD - - - PORTD4 - - PORTD1 PORTD0"},
                "1\nPD0\n:in\nRXD\n\n2\nPD1\n:out\nTXD\n\n3\nPD4\n:in\nXCK\n");
}

TDescription SharedUBRRHIChip() {
    // UBRRHI carries the high four bits of UBRR1 above those of UBRR0.
    return With({"09 UBRR0 .", "0A UCSR0B RXCIE0 TXCIE0 UDRIE0 RXEN0 TXEN0 CHR90 RXB80 TXB80",
                 "0B UCSR0A RXC0 TXC0 UDRE0 FE0 OR0 - U2X0 MPCM0", "0C UDR0 .",
                 "20 UBRRHI UBRR111 UBRR110 UBRR19 UBRR18 UBRR011 UBRR010 UBRR09 UBRR08", "01 UBRR1 .",
                 "02 UCSR1B RXCIE1 TXCIE1 UDRIE1 RXEN1 TXEN1 CHR91 RXB81 TXB81",
                 "03 UCSR1A RXC1 TXC1 UDRE1 FE1 OR1 - U2X1 MPCM1", "04 UDR1 ."},
                "1\nPD0\n:in\nRXD0\n\n2\nPD1\n:out\nTXD0\n\n3\nPD2\n:in\nRXD1\n\n4\nPD3\n:out\nTXD1\n");
}

TDescription PinChangeChip() {
    TDescription description;
    // Assigned directly rather than through With, so these lines replace any the description
    // starts with.
    description.Registers = {"3F SREG .", "3D SPL .", "3B GIMSK INT1 INT0 PCIE - - - - -",
                             "3A GIFR INTF1 INTF0 PCIF - - - - -", "35 MCUCR - - SE SM - - ISC01 ISC00",
                             "18 PINB PINB7 PINB6 PINB5 PINB4 PINB3 PINB2 PINB1 PINB0"};
    return description;
}

TDescription SharedSenseChip() {
    TDescription description;
    description.Registers = {"3F SREG .", "3D SPL .", "3B GIMSK INT1 INT0 - - - - - -",
                             "3A GIFR INTF1 INTF0 - - - - - -", "35 MCUCR SE SM - - ISC11 ISC10 ISC01 ISC00"};
    return description;
}

TDescription TwoSleepRegistersChip() {
    TDescription description = With({"35 MCUCR - SE - SM0 - - - -", "34 MCUCSR - - SM2 - SM1 - - -"});
    // Eight names, as many as the three SM bits can pick between.
    description.SleepModes = "Idle\nM1\nM2\nM3\nM4\nM5\nM6\nM7\n";
    return description;
}

// These names also become the chip file names in the tests that write these chips out.
std::vector<std::pair<std::string, TDescription>> MadeUpChips() {
    return {{"URSEL", URSELChip()},
            {"SharedUBRRHI", SharedUBRRHIChip()},
            {"PinChange", PinChangeChip()},
            {"SharedSense", SharedSenseChip()},
            {"TwoSleepRegisters", TwoSleepRegistersChip()}};
}

} // namespace zk::test
