#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

volatile uint8_t result[32];
volatile uint8_t int0_count, int1_count;

ISR(INT0_vect) { int0_count++; }
ISR(INT1_vect) { int1_count += 3; }

int main(void) {
    /* Pulled up, INT0 and INT1 see no low level: their flags come from the test alone. */
    PORTD = (1 << PD0) | (1 << PD1);
    EIFR = (1 << INTF0) | (1 << INTF1);
    EIMSK = (1 << INT0) | (1 << INT1);
    sei();
    uint16_t work = 0;
    for (uint16_t i = 0; i < 400; ++i) work = work * 7 + i;
    set_sleep_mode(SLEEP_MODE_IDLE);
    sleep_enable();
    for (uint8_t i = 0; i < 3; ++i) sleep_cpu();
    cli();
    result[0] = int0_count;
    result[1] = int1_count;
    result[2] = (uint8_t)work;
    return 0;
}
