/* Echoes COUNT frames received on the (first) UART, polled or (with USE_ISR) from the
   receive and data-register-empty interrupts. FORMAT picks the frame:
   0 8N1, 1 7E2, 2 nine bits (odd parity and the multiprocessor mode where the chip has
   them: only the data frames after the address ADDRESS count), 3 8N1 at double speed.
   result[0] counts the data frames, result[1..COUNT] holds them, result[1 + COUNT..]
   their FE/DOR/UPE bits and RXB8. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <stdint.h>

#if defined(UDR0)
#define UDR_ UDR0
#define UCSRA_ UCSR0A
#define UCSRB_ UCSR0B
#define UBRRL_ UBRR0L
#define RX_vect USART0_RX_vect
#define UDRE_vect USART0_UDRE_vect
#else
#define UDR_ UDR
#define UBRRL_ UBRR
#define RX_vect UART_RX_vect
#define UDRE_vect UART_UDRE_vect
#if defined(UCSRA)
#define UCSRA_ UCSRA
#define UCSRB_ UCSRB
#else
#define UCSRA_ USR
#define UCSRB_ UCR
#endif
#endif

#ifndef COUNT
#define COUNT 6
#endif
#define ADDRESS 0x55
#define ERRORS ((1 << 4) | (1 << 3) | (1 << 2))   /* FE, DOR, UPE */

volatile uint8_t result[1 + 2 * COUNT];
static volatile uint8_t queue[8], ninth[8], head, tail;

/* One frame in: an address frame switches the multiprocessor mode, a data frame is kept
   and queued for the echo. */
static void take(void) {
    uint8_t flags = UCSRA_ & ERRORS;
    uint8_t high = UCSRB_ & (1 << RXB8);
    uint8_t c = UDR_;
#if FORMAT == 2 && defined(MPCM)
    if (high) {
        if (c == ADDRESS) UCSRA_ &= ~(1 << MPCM);
        else UCSRA_ |= 1 << MPCM;
        return;
    }
#endif
    uint8_t n = result[0];
    result[1 + n] = c;
    result[1 + COUNT + n] = flags | (high ? 1 : 0);
    result[0] = n + 1;
    queue[head] = c;
    ninth[head] = high;
    head = (head + 1) & 7;
}

static void send(void) {
    uint8_t c = queue[tail];
    if (ninth[tail]) UCSRB_ |= 1 << TXB8;
    else UCSRB_ &= ~(1 << TXB8);
    tail = (tail + 1) & 7;
    UDR_ = c;
}

#ifdef USE_ISR
ISR(RX_vect) {
    take();
    UCSRB_ |= 1 << UDRIE;
}

ISR(UDRE_vect) {
    if (head != tail) send();
    else UCSRB_ &= ~(1 << UDRIE);
}
#endif

int main(void) {
    UBRRL_ = 3;
#if FORMAT == 3
    UCSRA_ |= 1 << U2X;
#endif
#if FORMAT == 1
    UCSR0C = (1 << UPM01) | (1 << USBS0) | (1 << UCSZ01);
#elif FORMAT == 2
#if defined(UCSR0C)
    UCSR0C = (1 << UPM01) | (1 << UPM00) | (1 << UCSZ01) | (1 << UCSZ00);
    UCSRB_ = 1 << UCSZ02;
#else
    UCSRB_ = 1 << CHR9;
#endif
#ifdef MPCM
    UCSRA_ |= 1 << MPCM;
#endif
#endif
    UCSRB_ |= (1 << RXEN) | (1 << TXEN);
#ifdef USE_ISR
    UCSRB_ |= 1 << RXCIE;
    sei();
    while (result[0] < COUNT || head != tail || (UCSRB_ & (1 << UDRIE))) {
    }
#else
    for (uint8_t i = 0; i < COUNT; ++i) {
        while (!(UCSRA_ & (1 << RXC))) {
        }
        take();
        if (result[0] == i) {
            --i;   /* an address frame */
            continue;
        }
        while (!(UCSRA_ & (1 << UDRE))) {
        }
        send();
    }
#endif
    while (!(UCSRA_ & (1 << UDRE))) {
    }
    return 0;
}
