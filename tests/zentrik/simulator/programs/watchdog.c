/* Counts its watchdog resets in .noinit through WDRF: each start after one adds one and
   enables the watchdog at its shortest time-out again; the program never ends. */
#include <avr/wdt.h>

#include "watchdog_resets.h"

int main(void) {
    count_watchdog_resets();
    wdt_enable(WDTO_15MS);
    for (;;) {
    }
}
