/* Timer counts read at fixed points of a program without interrupts, so that every
   simulator reads them at the same cycles: CK, CK / 8, CK / 64, CTC, an overflow flag and
   a phase-correct count. Entry k of result is the k-th count read (low byte first). */
#include <avr/io.h>
#include <stdint.h>

#ifndef WGM12
#define WGM12 CTC1
#endif
#ifndef TIMSK0
#define TIFR0 TIFR
#endif

volatile uint16_t result[16];

int main(void) {
    uint8_t n = 0;

    TCCR1B = 1;   /* CK */
    result[n++] = TCNT1;
    __builtin_avr_delay_cycles(100);
    result[n++] = TCNT1;
    __builtin_avr_delay_cycles(1000);
    result[n++] = TCNT1;

    TCCR1B = 0;   /* CK / 8 */
    TCNT1 = 0;
    TCCR1B = 2;
    __builtin_avr_delay_cycles(1000);
    result[n++] = TCNT1;
    __builtin_avr_delay_cycles(3000);
    result[n++] = TCNT1;

    TCCR1B = 0;   /* CTC at CK: TOP = OCR1A */
    TCNT1 = 0;
    OCR1A = 99;
    TCCR1B = (1 << WGM12) | 1;
    __builtin_avr_delay_cycles(1234);
    result[n++] = TCNT1;
    result[n++] = TIFR & (1 << OCF1A) ? 1 : 0;

    TCCR1B = 0;   /* CK / 64 */
    TCNT1 = 0;
    TCCR1B = 3;
    __builtin_avr_delay_cycles(5000);
    result[n++] = TCNT1;

    TCCR1B = 0;   /* the overflow flag of Timer1 at CK */
    TCNT1 = 0xFF00;
    TIFR = 1 << TOV1;
    TCCR1B = 1;
    while (!(TIFR & (1 << TOV1))) {
    }
    result[n++] = TCNT1;
    TCCR1B = 0;
    return 0;
}
