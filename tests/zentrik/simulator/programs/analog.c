/* INT0 driven by the program's own pin, the comparator driven by its own port pins and,
   where the chip has one, the ADC. The counts and results land in result. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

#if defined(__AVR_ATmega128__)
#define INT_MASK EIMSK
#define INT_FLAGS EIFR
#define INT_SENSE EICRA
#define INT_PIN PD0
#define AC_DDR DDRE
#define AC_PORT PORTE
#define AC_PLUS PE2
#define AC_MINUS PE3
#define ADC_CONTROL ADCSRA
#else
#define INT_FLAGS GIFR
#define INT_SENSE MCUCR
#define INT_PIN PD2
#define AC_DDR DDRB
#define AC_PORT PORTB
#define INT_MASK GIMSK
#if defined(__AVR_AT90S2313__)
#define AC_PLUS PB0
#define AC_MINUS PB1
#else
#define AC_PLUS PB2
#define AC_MINUS PB3
#define ADC_CONTROL ADCSR
#endif
#endif

volatile uint8_t result[16];
volatile uint8_t count, level_mode;

#define NOPS() __asm__ volatile("nop\n\tnop\n\tnop")

/* Under the low-level sense the third entry lets the pin go and clears the flag the low
   pin raised meanwhile. */
ISR(INT0_vect) {
    count++;
    if (level_mode && count == 3) {
        PORTD |= 1 << INT_PIN;
        NOPS();
        INT_FLAGS = 1 << INTF0;
    }
}

/* Two low pulses on INT0 under a sense control value: the interrupts they raise. */
static uint8_t pulses(uint8_t sense) {
    INT_SENSE = (INT_SENSE & ~3) | sense;
    INT_FLAGS = 1 << INTF0;
    count = 0;
    sei();
    for (uint8_t i = 0; i < 2; ++i) {
        PORTD &= ~(1 << INT_PIN);
        NOPS();
        PORTD |= 1 << INT_PIN;
        NOPS();
    }
    cli();
    return count;
}

/* Three high pulses on the comparator's positive input: the ACI flags they raise. */
static uint8_t comparator_toggles(void) {
    uint8_t flags = 0;
    AC_PORT &= ~((1 << AC_PLUS) | (1 << AC_MINUS));
    AC_DDR |= (1 << AC_PLUS) | (1 << AC_MINUS);
    NOPS();
    ACSR = 1 << ACI;
    for (uint8_t i = 0; i < 6; ++i) {
        AC_PORT ^= 1 << AC_PLUS;
        NOPS();
        if (ACSR & (1 << ACI)) {
            flags++;
            ACSR = 1 << ACI;
        }
    }
    return flags;
}

#ifdef ADC_CONTROL
static uint16_t convert(void) {
    ADC_CONTROL |= (1 << ADSC) | (1 << ADIF);
    while (ADC_CONTROL & (1 << ADSC)) {
    }
    uint8_t low = ADCL;
    return low | (ADCH << 8);
}
#endif

int main(void) {
    PORTD = 1 << INT_PIN;
    DDRD = 1 << INT_PIN;
    INT_MASK = 1 << INT0;
    result[0] = pulses(2);   /* falling edges */
    result[1] = pulses(3);   /* rising edges */
    result[2] = pulses(1);   /* any change, or reserved */

    INT_SENSE &= ~3;         /* low level */
    INT_FLAGS = 1 << INTF0;
    count = 0;
    level_mode = 1;
    sei();
    PORTD &= ~(1 << INT_PIN);
    for (uint16_t guard = 0; count < 3 && guard < 1000; ++guard) {
    }
    NOPS();
    cli();
    result[3] = count;

    result[4] = comparator_toggles();
    result[5] = (ACSR >> ACO) & 1;

#ifdef ADC_CONTROL
    ADMUX = 0;
    ADC_CONTROL = (1 << ADEN) | 3;   /* CK / 8 */
    uint16_t value = convert();
    result[6] = value;
    result[7] = value >> 8;
    ADMUX = 1 << ADLAR;
    value = convert();
    result[8] = value;
    result[9] = value >> 8;
    ADC_CONTROL = 0;
#endif
    return 0;
}
