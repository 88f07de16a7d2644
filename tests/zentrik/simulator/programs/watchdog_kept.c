/* The watchdog at two seconds, kept from firing by a WDR every 100 ms for a second and a
   half; result[0] counts the watchdog resets seen (none expected), result[1] the rounds. */
#define F_CPU 4000000UL
#include <avr/io.h>
#include <avr/wdt.h>
#include <stdint.h>
#include <util/delay.h>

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
    result[1] = 0;
    wdt_enable(WDTO_2S);
    for (uint8_t round = 0; round < 15; ++round) {
        _delay_ms(100);
        wdt_reset();
        result[1]++;
    }
    wdt_disable();
    return 0;
}
