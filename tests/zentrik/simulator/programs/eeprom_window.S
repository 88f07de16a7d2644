; Writes 0x5A to EEPROM address 0x12 with GAP cycles between the write of EEMWE and that
; of EEWE (OUT, NOPs, OUT): result[0] is EECR right after the second write.
#include "eeprom_write.h"

    .section .bss
    .global result
result: .skip 1

    .text
    .global main
main:
    first_byte
    ldi r16, 1 << EEMWE
    ldi r17, 1 << EEMWE | 1 << EEWE
    out _SFR_IO_ADDR(EECR), r16
    .rept GAP - 1
    nop
    .endr
    out _SFR_IO_ADDR(EECR), r17
    in r16, _SFR_IO_ADDR(EECR)
    sts result, r16
    wait_written
    ret
