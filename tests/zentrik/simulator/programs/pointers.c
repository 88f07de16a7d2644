#include <stdint.h>
#include <string.h>

volatile uint8_t result[32];

struct node {
    struct node* next;
    uint16_t value;
    char tag[5];
};

static struct node pool[24];
static char text[64];

int main(void) {
    struct node* head = 0;
    for (uint8_t i = 0; i < 24; ++i) {
        pool[i].value = (uint16_t)(i * 37u + 11);
        memcpy(pool[i].tag, "abcd", 5);
        pool[i].tag[i & 3] = (char)('A' + i);
        pool[i].next = head;
        head = &pool[i];
    }
    uint16_t sum = 0;
    uint8_t tags = 0;
    for (struct node* n = head; n; n = n->next) {
        sum += n->value;
        tags ^= (uint8_t)n->tag[0] + (uint8_t)n->tag[3];
    }
    result[0] = (uint8_t)sum;
    result[1] = sum >> 8;
    result[2] = tags;
    strcpy(text, "the quick brown fox");
    strcat(text, " jumps");
    char* p = strchr(text, 'q');
    result[3] = (uint8_t)(p - text);
    result[4] = (uint8_t)strlen(text);
    memmove(text + 2, text, 20);
    uint8_t h = 0;
    for (const char* c = text; *c; ++c) h = (uint8_t)(h * 33 + *c);
    result[5] = h;
    struct node copy = pool[5];
    result[6] = (uint8_t)copy.value;
    result[7] = (uint8_t)copy.tag[1];
    return 0;
}
