/* An SPI slave in the mode MODE gives (0 to 3): the first reply is written before the
   master selects it, each later one after the byte before it; the bytes it receives go to
   result. */
#include <avr/io.h>
#include <stdint.h>

#if defined(__AVR_ATmega128__)
#define MISO_BIT PB3
#else
#define MISO_BIT PB6
#endif
#ifndef MODE
#define MODE 0
#endif

volatile uint8_t result[8];

static const uint8_t replies[] = {0xA5, 0x3C, 0x96};

int main(void) {
    DDRB = 1 << MISO_BIT;
    SPCR = (1 << SPE) | ((MODE & 2) ? 1 << CPOL : 0) | ((MODE & 1) ? 1 << CPHA : 0);
    SPDR = replies[0];
    for (uint8_t i = 0; i < 3; ++i) {
        while (!(SPSR & (1 << SPIF))) {
        }
        result[i] = SPDR;
        if (i + 1 < 3) SPDR = replies[i + 1];
    }
    result[3] = SPSR;   /* no WCOL */
    return 0;
}
