/* avr-libc's block routines on whichever chip it is built for: a block written at 0x10,
   one byte at the end of the EEPROM, and both read back into result. */
#include <avr/eeprom.h>
#include <avr/io.h>
#include <stdint.h>

volatile uint8_t result[24];

static const uint8_t pattern[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x5A};

int main(void) {
    uint8_t buffer[16];
    eeprom_write_block(pattern, (void*)0x10, sizeof pattern);
    eeprom_write_byte((uint8_t*)E2END, 0xC3);
    eeprom_read_block(buffer, (const void*)0x10, sizeof buffer);
    for (uint8_t i = 0; i < sizeof buffer; ++i) result[i] = buffer[i];
    result[16] = eeprom_read_byte((const uint8_t*)E2END);
    result[17] = eeprom_read_byte((const uint8_t*)0x0F);   /* never written: erased */
    return 0;
}
