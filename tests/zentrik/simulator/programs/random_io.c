/* Random values into every peripheral register with every interrupt on, driven by the
   seed in EEPROM bytes 0..3. Between the writes the program waits on PINB and the timer
   flags (IN, LDS, SBIS) and reads the 16-bit timers; every handler reads TCNT0 and TCNT2
   and now and then writes a register too. A storm of entries without a step of the
   program between turns the interrupt sources off, so that no level interrupt holds it.
   The registers that would end the program itself (stack pointer, SREG, RAMPZ, the
   watchdog, external memory, the clock) are left alone. */
#include <avr/eeprom.h>
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

#ifndef WRITES
#define WRITES 150
#endif

volatile uint8_t result[8];
static volatile uint32_t state;
static volatile uint8_t sum, entries, storm;

#define R(name) &name,
static volatile uint8_t* const registers[] = {
    /* timers */
    R(TCCR0) R(TCNT0) R(OCR0) R(ASSR) R(TIMSK) R(TIFR) R(ETIMSK) R(ETIFR) R(SFIOR)
    R(TCCR1A) R(TCCR1B) R(TCCR1C) R(TCNT1H) R(TCNT1L) R(OCR1AH) R(OCR1AL) R(OCR1BH) R(OCR1BL)
    R(OCR1CH) R(OCR1CL) R(ICR1H) R(ICR1L)
    R(TCCR2) R(TCNT2) R(OCR2)
    R(TCCR3A) R(TCCR3B) R(TCCR3C) R(TCNT3H) R(TCNT3L) R(OCR3AH) R(OCR3AL) R(OCR3BH) R(OCR3BL)
    R(OCR3CH) R(OCR3CL) R(ICR3H) R(ICR3L)
    /* USARTs */
    R(UDR0) R(UCSR0A) R(UCSR0B) R(UCSR0C) R(UBRR0H) R(UBRR0L)
    R(UDR1) R(UCSR1A) R(UCSR1B) R(UCSR1C) R(UBRR1H) R(UBRR1L)
    /* SPI, ADC, comparator, EEPROM, external interrupts, two-wire interface */
    R(SPCR) R(SPSR) R(SPDR) R(ADMUX) R(ADCSRA) R(ACSR) R(EEARH) R(EEARL) R(EEDR) R(EECR)
    R(EICRA) R(EICRB) R(EIMSK) R(EIFR) R(TWBR) R(TWSR) R(TWAR) R(TWDR) R(TWCR)
    /* ports */
    R(PORTA) R(DDRA) R(PORTB) R(DDRB) R(PORTC) R(DDRC) R(PORTD) R(DDRD)
    R(PORTE) R(DDRE) R(PORTF) R(DDRF) R(PORTG) R(DDRG)
};
#define COUNT (sizeof registers / sizeof registers[0])

static uint32_t Next(void) {
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

static void WriteOne(void) {
    const uint32_t r = Next();
    *registers[(uint8_t)r % COUNT] = (uint8_t)(r >> 8);
}

static void Quiet(void) {
    TIMSK = 0;
    ETIMSK = 0;
    EIMSK = 0;
    UCSR0B &= ~((1 << RXCIE0) | (1 << TXCIE0) | (1 << UDRIE0));
    UCSR1B &= ~((1 << RXCIE1) | (1 << TXCIE1) | (1 << UDRIE1));
    SPCR &= ~(1 << SPIE);
    ADCSRA &= ~(1 << ADIE);
    EECR &= ~(1 << EERIE);
    ACSR &= ~(1 << ACIE);
    TWCR &= ~(1 << TWIE);
}

ISR(BADISR_vect) {
    sum += TCNT0;
    sum += TCNT2;
    if ((++entries & 7) == 0) WriteOne();
    if (++storm == 16) Quiet();
}

int main(void) {
    const uint32_t seed = eeprom_read_dword((const uint32_t*)0);
    state = seed ? seed : 1;
    sei();
    uint16_t timers = 0;
    for (uint16_t i = 0; i < WRITES; ++i) {
        storm = 0;
        WriteOne();
        const uint32_t r = Next();
        uint8_t wait = (uint8_t)r & 31;
        switch ((r >> 8) & 7) {
        case 0:
            while (wait--) sum += PINB;
            break;
        case 1:
            while (wait-- && !(PINB & (1 << PB0))) {}
            break;
        case 2:
            while (wait-- && !(TIFR & (1 << TOV0))) {}
            break;
        case 3:
            while (wait-- && !(ETIFR & (1 << TOV3))) {}
            break;
        default:
            timers += TCNT1;
            timers += TCNT3;
            break;
        }
    }
    cli();
    result[0] = sum;
    result[1] = entries;
    result[2] = (uint8_t)timers;
    result[3] = (uint8_t)(timers >> 8);
    return 0;
}
