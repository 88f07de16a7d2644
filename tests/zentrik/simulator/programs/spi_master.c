/* An SPI master at CK / 4 sends three bytes, polling SPIF, and keeps what MISO gave; a
   second SPDR write during a transfer sets WCOL, which SPSR then SPDR clear. A last byte
   goes at CK / 2 with CPHA set. */
#include <avr/io.h>
#include <stdint.h>

#if defined(__AVR_ATmega128__)
#define SPI_OUTPUTS ((1 << PB0) | (1 << PB1) | (1 << PB2))
#else
#define SPI_OUTPUTS ((1 << PB4) | (1 << PB5) | (1 << PB7))
#endif

volatile uint8_t result[8];

static uint8_t transfer(uint8_t value) {
    SPDR = value;
    while (!(SPSR & (1 << SPIF))) {
    }
    return SPDR;
}

int main(void) {
    DDRB = SPI_OUTPUTS;
    SPCR = (1 << SPE) | (1 << MSTR);
    result[0] = transfer(0x81);
    result[1] = transfer(0x42);
    SPDR = 0x18;
    SPDR = 0x24;   /* during the transfer */
    while (!(SPSR & (1 << SPIF))) {
    }
    result[2] = SPSR;
    result[3] = SPDR;
    result[4] = SPSR;   /* both flags cleared */
    result[5] = transfer(0x99);
    SPSR = 1 << SPI2X;
    SPCR = (1 << SPE) | (1 << MSTR) | (1 << CPHA);   /* CK / 2: SCK moves at the write and back a cycle later */
    SPDR = 0x5A;
    __asm__ __volatile__("nop");   /* a step that ends as SCK moves back */
    while (!(SPSR & (1 << SPIF))) {
    }
    result[6] = SPDR;
    return 0;
}
