/* Counts its watchdog resets in .noinit through WDRF: each start after one adds one and
   enables the watchdog at its shortest time-out again; the program never ends. */
#include <avr/io.h>
#include <avr/wdt.h>
#include <stdint.h>

#ifdef MCUCSR
#define RESET_FLAGS MCUCSR
#else
#define RESET_FLAGS MCUSR
#endif

volatile uint8_t result[4] __attribute__((section(".noinit")));

int main(void) {
    if (RESET_FLAGS & (1 << WDRF)) {
        RESET_FLAGS &= (uint8_t)~(1 << WDRF);
        result[0]++;
    } else {
        result[0] = 0;
    }
    wdt_enable(WDTO_15MS);
    for (;;) {
    }
}
