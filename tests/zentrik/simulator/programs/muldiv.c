#include <stdint.h>

volatile uint8_t result[32];
volatile uint32_t seed = 0x12345678;

static void put32(uint8_t at, uint32_t v) {
    for (uint8_t i = 0; i < 4; ++i) result[at + i] = (uint8_t)(v >> (8 * i));
}

int main(void) {
    uint32_t x = seed, acc = 0;
    int32_t sacc = 0;
    uint16_t h = 1;
    for (uint16_t i = 1; i < 200; ++i) {
        x = x * 1103515245UL + 12345;
        uint32_t d = (x >> 8) | 1;
        acc += x / d + x % (i | 3);
        int32_t sx = (int32_t)x;
        int16_t sd = (int16_t)(i * 7 - 500);
        if (sd == 0) sd = 1;
        sacc += sx / sd - sx % sd;
        h = (uint16_t)(h * 31u + i) / (uint8_t)(i | 1);
    }
    put32(0, acc);
    put32(4, (uint32_t)sacc);
    put32(8, x);
    result[12] = (uint8_t)h;
    result[13] = h >> 8;
    int8_t a = -100;
    uint8_t b = 200;
    int16_t p = a * (int16_t)b;
    result[14] = (uint8_t)p;
    result[15] = (uint8_t)(p >> 8);
    return 0;
}
