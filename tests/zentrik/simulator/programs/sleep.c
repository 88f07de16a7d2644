/* Idle sleep between Timer0 overflows at CK / 64 until five of them. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

#if defined(__AVR_AT90S2313__)
#define T0_OVF TIMER0_OVF0_vect
#else
#define T0_OVF TIMER0_OVF_vect
#endif

volatile uint8_t result[2];
volatile uint8_t overflows;

ISR(T0_OVF) { overflows++; }

int main(void) {
    TIMSK = 1 << TOIE0;
    TCCR0 = 3;
    set_sleep_mode(SLEEP_MODE_IDLE);
    sleep_enable();
    sei();
    while (overflows < 5) sleep_cpu();
    result[0] = overflows;
    return 0;
}
