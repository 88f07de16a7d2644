/* A long CPU-bound run for the simulator benchmark: about 210 million instructions of
   32-bit arithmetic, libgcc multiply and divide, table reads and memory walks. Built with
   -DINTERRUPTS (B1) it runs beside a Timer0 overflow at CK (an interrupt every 256 cycles)
   and USART0 sending at 9600 baud from its data-register-empty interrupt. */
#include <avr/pgmspace.h>
#include <stdint.h>

#ifdef INTERRUPTS
#include <avr/interrupt.h>

volatile uint8_t overflows, sent;

ISR(TIMER0_OVF_vect) { overflows++; }
ISR(USART0_UDRE_vect) { UDR0 = sent++; }

static void start_interrupts(void) {
    TCCR0 = 1 << CS00;
    TIMSK = 1 << TOIE0;
    UBRR0L = 25;
    UCSR0B = (1 << TXEN0) | (1 << UDRIE0);
    sei();
}
#else
static void start_interrupts(void) {}
#endif

volatile uint8_t result[8];

static const uint8_t table[16] PROGMEM = {7, 3, 9, 1, 12, 5, 0, 14, 2, 8, 11, 6, 15, 4, 10, 13};
static uint8_t buffer[64];

int main(void) {
    uint32_t x = 12345, acc = 0;
    start_interrupts();
    for (uint32_t i = 0; i < 320000UL; ++i) {
        x = x * 1664525UL + 1013904223UL;
        acc += x / ((i & 0xFF) + 3);
        uint8_t k = pgm_read_byte(&table[x & 15]);
        buffer[(i + k) & 63] ^= (uint8_t)acc;
    }
    result[0] = (uint8_t)acc;
    result[1] = (uint8_t)(acc >> 8);
    result[2] = (uint8_t)(acc >> 16);
    result[3] = (uint8_t)(acc >> 24);
    result[4] = buffer[17];
    return 0;
}
