; Writes 0x5A to EEPROM address 0x12 and, while that write goes on, points EEAR at 0x34,
; then writes 0xA5. The chip keeps EEAR while it writes: the second byte lands at 0x12 as
; well. result[0] is EEARL right after the change, result[1] after the second write. In the
; first write it also strobes EERE and writes EECR with EEWE clear: result[2] is EEDR after
; the strobe, result[3] EECR after that write.
#include "eeprom_write.h"

    .section .bss
    .global result
result: .skip 4

    .text
    .global main
main:
    first_byte
    rcall start
    ldi r16, 0x34
    out _SFR_IO_ADDR(EEARL), r16
    in r16, _SFR_IO_ADDR(EEARL)
    sts result, r16
    sbi _SFR_IO_ADDR(EECR), EERE
    in r16, _SFR_IO_ADDR(EEDR)
    sts result + 2, r16
    out _SFR_IO_ADDR(EECR), r1
    in r16, _SFR_IO_ADDR(EECR)
    sts result + 3, r16
    wait_written
    ldi r16, 0xA5
    out _SFR_IO_ADDR(EEDR), r16
    rcall start
    wait_written
    in r16, _SFR_IO_ADDR(EEARL)
    sts result + 1, r16
    ret

start:
    sbi _SFR_IO_ADDR(EECR), EEMWE
    sbi _SFR_IO_ADDR(EECR), EEWE
    ret
