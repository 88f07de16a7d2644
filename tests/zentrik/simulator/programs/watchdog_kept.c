/* The watchdog at two seconds, kept from firing by a WDR every 100 ms for a second and a
   half; result[0] counts the watchdog resets seen (none expected), result[1] the rounds. */
#define F_CPU 4000000UL
#include <avr/wdt.h>
#include <util/delay.h>

#include "watchdog_resets.h"

int main(void) {
    count_watchdog_resets();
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
