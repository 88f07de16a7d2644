#include <stdint.h>

volatile uint8_t result[32];

static uint16_t isqrt(uint32_t v) {
    uint32_t r = 0, bit = 1UL << 30;
    while (bit > v) bit >>= 2;
    while (bit) {
        if (v >= r + bit) { v -= r + bit; r = (r >> 1) + bit; } else r >>= 1;
        bit >>= 2;
    }
    return (uint16_t)r;
}

int main(void) {
    uint8_t a = 200, b = 100;
    int8_t c = -7;
    uint16_t s = 0;
    for (uint8_t i = 0; i < 50; ++i) { s += (uint16_t)(a * i) ^ (b - i); a += 3; b ^= i; }
    result[0] = s; result[1] = s >> 8;
    int16_t t = c;
    for (int i = 0; i < 20; ++i) t = (int16_t)(t * 3 - i) / 2;
    result[2] = t; result[3] = t >> 8;
    uint16_t q = isqrt(123456789UL);
    result[4] = q; result[5] = q >> 8;
    uint32_t m = 0xDEADBEEF;
    for (int i = 0; i < 10; ++i) m = (m >> 3) | (m << 29), m += i * 0x1234567UL;
    result[6] = m; result[7] = m >> 8; result[8] = m >> 16; result[9] = m >> 24;
    return 0;
}
