/* Short forms of the simulator benchmark's I/O loops, for the fast path against the
   reference. -DLOOP=n picks the statement; with -DBUSY the pins the loop writes are also
   timer outputs, the SPI master's, and an EEPROM write and a timer interrupt run beside. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

volatile uint8_t result[4];
volatile uint8_t overflows;

#ifdef BUSY
ISR(TIMER0_OVF_vect) { overflows++; }

static void start_busy(void) {
    DDRB = 0xF6;                                              /* SS an input: its level moves the SPI */
    TCCR0 = (1 << WGM00) | (1 << COM01) | (1 << CS00);        /* phase-correct PWM on OC0 */
    TCCR1A = (1 << COM1A1) | (1 << COM1B0) | (1 << WGM10);    /* 8-bit PWM on OC1A, OC1B */
    TCCR1B = 1 << CS10;
    SPCR = (1 << SPE) | (1 << MSTR);
    SPDR = 0xA5;
    EEDR = 0x5A;
    EEAR = 3;
    EECR |= 1 << EEMWE;
    EECR |= 1 << EEWE;
    TIMSK = 1 << TOIE0;
    sei();
}
#else
static void start_busy(void) {}
#endif

int main(void) {
    uint8_t x = 0;
    start_busy();
    for (uint16_t i = 0; i < 300; ++i) {
#if LOOP == 0
        x += PINB;
#elif LOOP == 1
        PORTB ^= 1;
#elif LOOP == 2
        PORTB = (uint8_t)i;
#elif LOOP == 3
        EEAR = i;
#elif LOOP == 4
        TCNT0 = (uint8_t)i;
#elif LOOP == 5
        OCR1A = i;
#elif LOOP == 6
        PORTB = (uint8_t)i;   /* PINB right after the write, then one instruction later */
        x += PINB;
        x ^= PINB;
#elif LOOP == 7
        DDRB = (uint8_t)i;    /* two writes in a row */
        PORTB = (uint8_t)i;
#elif LOOP == 8
        OCR1A = 300 - i;      /* a stopped timer in normal mode takes it at once */
#endif
    }
#if LOOP == 8
    TCCR1A = (1 << COM1A1) | (1 << WGM10);   /* fast 8-bit PWM: a compare write now waits for TOP */
    TCCR1B = (1 << WGM12) | (1 << CS10);
    OCR1A = 7;
    for (uint8_t n = 0; n < 200; ++n) x += TIFR;
#endif
    result[0] = x;
    result[1] = PINB;
    result[2] = overflows;
    return 0;
}
