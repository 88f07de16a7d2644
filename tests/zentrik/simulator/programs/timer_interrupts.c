/* Three timers interrupting a busy loop on the ATmega128: Timer0 overflows at CK, Timer1
   compares at CK / 8 with OCR1A moved on by each interrupt, Timer2 overflows at CK / 64.
   The loop stops at the 200th Timer0 overflow; the other counts are then far from
   changing, so a few cycles more or less nowhere change them. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

volatile uint8_t result[4];
volatile uint8_t ovf0, cmp1, ovf2;

ISR(TIMER0_OVF_vect) { ovf0++; }
ISR(TIMER1_COMPA_vect) {
    cmp1++;
    OCR1A += 1000;
}
ISR(TIMER2_OVF_vect) { ovf2++; }

int main(void) {
    OCR1A = 1000;
    TIMSK = (1 << TOIE0) | (1 << OCIE1A) | (1 << TOIE2);
    TCCR0 = 1;
    TCCR1B = 2;
    TCCR2 = 3;
    sei();
    uint16_t work = 0;
    while (ovf0 < 200) work = work * 5 + 1;
    cli();
    result[0] = ovf0;
    result[1] = cmp1;
    result[2] = ovf2;
    result[3] = work != 0;
    return 0;
}
