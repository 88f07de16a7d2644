#include <stdint.h>

volatile uint8_t result[32];
volatile uint8_t depth_in = 18;

static uint16_t fib(uint8_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static uint16_t ackermann(uint8_t m, uint16_t n) {
    if (m == 0) return n + 1;
    if (n == 0) return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

static uint8_t hanoi_moves;
static void hanoi(uint8_t n, uint8_t from, uint8_t to, uint8_t via) {
    if (!n) return;
    hanoi(n - 1, from, via, to);
    hanoi_moves += from * 3 + to;
    hanoi(n - 1, via, to, from);
}

int main(void) {
    uint16_t f = fib(depth_in);
    result[0] = (uint8_t)f;
    result[1] = f >> 8;
    uint16_t a = ackermann(2, 3);
    result[2] = (uint8_t)a;
    hanoi(8, 1, 3, 2);
    result[3] = hanoi_moves;
    return 0;
}
