#include <setjmp.h>
#include <stdint.h>

volatile uint8_t result[32];
static jmp_buf env;
static uint8_t level;

static void dive(uint8_t n) {
    volatile uint8_t pad[8];
    for (uint8_t i = 0; i < 8; ++i) pad[i] = n + i;
    ++level;
    if (n == 0) longjmp(env, 42 + pad[3]);
    dive(n - 1);
    result[31] = 0xEE;  // never reached
}

typedef uint8_t (*op_t)(uint8_t, uint8_t);
static uint8_t op_add(uint8_t a, uint8_t b) { return a + b; }
static uint8_t op_xor(uint8_t a, uint8_t b) { return a ^ b; }
static uint8_t op_mul(uint8_t a, uint8_t b) { return a * b; }
static op_t const ops[] = {op_add, op_xor, op_mul};

int main(void) {
    int r = setjmp(env);
    if (r == 0) {
        dive(6);
    }
    result[0] = (uint8_t)r;
    result[1] = level;
    uint8_t acc = 1;
    for (uint8_t i = 0; i < 30; ++i) acc = ops[i % 3](acc, i + 1);
    result[2] = acc;
    switch (acc & 7) {
    case 0: result[3] = 10; break;
    case 1: result[3] = 11; break;
    case 2: result[3] = 12; break;
    case 3: result[3] = 13; break;
    case 4: result[3] = 14; break;
    case 5: result[3] = 15; break;
    case 6: result[3] = 16; break;
    default: result[3] = 17; break;
    }
    return 0;
}
