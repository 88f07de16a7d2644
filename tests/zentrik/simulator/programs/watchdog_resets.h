/* What the watchdog programs share: result[0] in .noinit counts the watchdog resets, seen
   through WDRF at each start (cleared there), and is 0 after any other reset. */
#include <avr/io.h>
#include <stdint.h>

#ifdef MCUCSR
#define RESET_FLAGS MCUCSR
#else
#define RESET_FLAGS MCUSR
#endif

volatile uint8_t result[4] __attribute__((section(".noinit")));

static void count_watchdog_resets(void) {
    if (RESET_FLAGS & (1 << WDRF)) {
        RESET_FLAGS &= (uint8_t)~(1 << WDRF);
        result[0]++;
    } else {
        result[0] = 0;
    }
}
