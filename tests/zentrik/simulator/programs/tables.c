#include <avr/pgmspace.h>
#include <stdint.h>

volatile uint8_t result[32];

static const uint8_t near_table[] PROGMEM = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
// Linked above 64 KiB: only ELPM with RAMPZ = 1 reaches it.
static const uint8_t far_table[] __attribute__((used, section(".fartable"))) = {
    0xA5, 0x5A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
static const char greeting[] PROGMEM = "table walk";

int main(void) {
    uint8_t sum = 0, x = 0;
    for (uint8_t i = 0; i < sizeof near_table; ++i) {
        sum += pgm_read_byte(&near_table[i]);
        x ^= pgm_read_byte(&near_table[(i * 5) & 15]) << (i & 3);
    }
    result[0] = sum;
    result[1] = x;
    uint32_t far = pgm_get_far_address(far_table);
    uint8_t fsum = 0;
    for (uint8_t i = 0; i < 16; ++i) fsum = (uint8_t)(fsum * 3 + pgm_read_byte_far(far + i));
    result[2] = fsum;
    result[3] = pgm_read_byte_far(far + 15);
    result[4] = (uint8_t)(far >> 16);
    uint16_t w = pgm_read_word(&near_table[2]);
    result[5] = (uint8_t)w;
    result[6] = w >> 8;
    uint8_t len = (uint8_t)strlen_P(greeting);
    result[7] = len;
    for (uint8_t i = 0; i < len; ++i) result[8 + i] = pgm_read_byte(&greeting[i]);
    return 0;
}
