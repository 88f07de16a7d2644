/* Idle sleep between Timer1 overflows at CK / 1024 until 100 of them (6.7e9 cycles). */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

volatile uint8_t result[2];
volatile uint8_t overflows;

ISR(TIMER1_OVF_vect) { overflows++; }

int main(void) {
    TIMSK = 1 << TOIE1;
    TCCR1B = (1 << CS12) | (1 << CS10);
    set_sleep_mode(SLEEP_MODE_IDLE);
    sleep_enable();
    sei();
    while (overflows < 100) sleep_cpu();
    result[0] = overflows;
    return 0;
}
