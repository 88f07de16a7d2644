; What the EEPROM write programs share: EEAR at 0x12 and EEDR at 0x5A for the first write,
; and the wait for a write to end.
#include <avr/io.h>

.macro first_byte
#ifdef EEARH
    out _SFR_IO_ADDR(EEARH), r1
#endif
    ldi r16, 0x12
    out _SFR_IO_ADDR(EEARL), r16
    ldi r16, 0x5A
    out _SFR_IO_ADDR(EEDR), r16
.endm

.macro wait_written
1:  sbic _SFR_IO_ADDR(EECR), EEWE
    rjmp 1b
.endm
