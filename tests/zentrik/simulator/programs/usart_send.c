/* Frames sent from the data-register-empty interrupt beside a Timer0 overflow interrupt
   at CK, while the main loop counts: result[0] frames sent, result[1] overflows, result[2]
   the main loop's count. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

#if defined(UDR0)
#define UDR_ UDR0
#define UCSRB_ UCSR0B
#define UBRRL_ UBRR0L
#define UDRE_vect USART0_UDRE_vect
#else
#define UDR_ UDR
#define UBRRL_ UBRR
#define UDRE_vect UART_UDRE_vect
#if defined(UCSRB)
#define UCSRB_ UCSRB
#else
#define UCSRB_ UCR
#endif
#endif
#if defined(__AVR_AT90S2313__)
#define T0_OVF TIMER0_OVF0_vect
#else
#define T0_OVF TIMER0_OVF_vect
#endif
#define SENT 12

volatile uint8_t result[3];

ISR(T0_OVF) { result[1]++; }

ISR(UDRE_vect) {
    UDR_ = result[0];
    if (++result[0] == SENT) UCSRB_ &= ~(1 << UDRIE);
}

int main(void) {
    TCCR0 = 1;
    TIMSK = 1 << TOIE0;
    UBRRL_ = 5;
    UCSRB_ = (1 << TXEN) | (1 << UDRIE);
    sei();
    while (result[0] < SENT) result[2]++;
    return 0;
}
