/* One statement that reaches the I/O space, run in a loop, for the simulator benchmark's
   I/O table. Built with -DLOOP=n for the statement of that number. */
#include <avr/io.h>
#include <stdint.h>

volatile uint8_t result;

int main(void) {
    uint8_t x = 0;
#if LOOP == 0
    for (uint32_t i = 0; i < 2000000UL; ++i) x += PINB;
#elif LOOP == 1
    for (uint32_t i = 0; i < 2000000UL; ++i) PORTB ^= 1;
#elif LOOP == 2
    for (uint32_t i = 0; i < 5000000UL; ++i) PORTB = (uint8_t)i;
#elif LOOP == 3
    for (uint32_t i = 0; i < 2000000UL; ++i) EEAR = (uint16_t)i;
#elif LOOP == 4
    for (uint32_t i = 0; i < 2000000UL; ++i) TCNT0 = (uint8_t)i;
#elif LOOP == 5
    for (uint32_t i = 0; i < 2000000UL; ++i) OCR1A = (uint16_t)i;
#endif
    result = x;
    return 0;
}
