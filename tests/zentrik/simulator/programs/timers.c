/* Timers and a port on whichever chip it is built for: overflow and compare interrupts,
   CTC, 16-bit access through TEMP and the PINx delay. The counts land in result. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

#if defined(__AVR_AT90S2313__)
#define T0_OVF TIMER0_OVF0_vect
#define T1_COMPA TIMER1_COMP1_vect
#define T1_OVF TIMER1_OVF1_vect
#else
#define T0_OVF TIMER0_OVF_vect
#define T1_COMPA TIMER1_COMPA_vect
#define T1_OVF TIMER1_OVF_vect
#endif
#ifndef CTC1
#define CTC1 WGM12
#endif

volatile uint8_t result[16];
volatile uint8_t ovf0, ovf1, cmp1;

ISR(T0_OVF) { ovf0++; }
ISR(T1_OVF) { ovf1++; }
ISR(T1_COMPA) { cmp1++; }

static void wait_for(volatile uint8_t* counter, uint8_t count) {
    for (uint16_t guard = 0; *counter < count && guard < 20000; ++guard) {
    }
}

int main(void) {
    sei();

    /* Timer0 overflows at CK, then at CK / 8. */
    TIMSK = 1 << TOIE0;
    TCCR0 = 1;
    wait_for(&ovf0, 3);
    TCCR0 = 2;
    wait_for(&ovf0, 5);
    TCCR0 = 0;
    result[0] = ovf0;

    /* A compare interrupt in normal mode. */
    TCNT1 = 0;
    OCR1A = 300;
    TIMSK = 1 << OCIE1A;
    TCCR1B = 1;
    wait_for(&cmp1, 1);
    TCCR1B = 0;
    result[1] = cmp1;

    /* CTC at CK with the overflow interrupt enabled: compares, no overflow. */
    cmp1 = 0;
    TCNT1 = 0;
    OCR1A = 60;
    TIMSK = (1 << OCIE1A) | (1 << TOIE1);
    TCCR1B = (1 << CTC1) | 1;
    wait_for(&cmp1, 6);
    TCCR1B = 0;
    TIMSK = 0;
    result[2] = cmp1;
    result[3] = ovf1;

    /* 16-bit access through TEMP. */
    TCNT1 = 0x1234;
    uint16_t count = TCNT1;
    result[4] = (uint8_t)count;
    result[5] = count >> 8;

    /* The pin follows PORTB from the next cycle, PINB one instruction later. */
    uint8_t before, after;
    DDRB = 0xFF;
    __asm__ volatile("out %[port], %[value]\n\tin %[a], %[pin]\n\tnop\n\tin %[b], %[pin]"
                     : [a] "=&r"(before), [b] "=&r"(after)
                     : [port] "I"(_SFR_IO_ADDR(PORTB)), [pin] "I"(_SFR_IO_ADDR(PINB)), [value] "r"((uint8_t)0x5A));
    result[6] = before;
    result[7] = after;
    return 0;
}
