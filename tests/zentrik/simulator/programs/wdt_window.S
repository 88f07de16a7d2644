; Switches the watchdog on, then off by the timed sequence with GAP cycles between its
; two writes of WDTCR (OUT, NOPs, OUT; with STORE, STS, LDI, STS): result[0] is WDTCR after.
#include <avr/io.h>

#ifdef WDCE
#define CHANGE WDCE
#else
#define CHANGE WDTOE
#endif

    .section .bss
    .global result
result: .skip 1

    .text
    .global main
main:
    ldi r16, 1 << WDE | 7
    out _SFR_IO_ADDR(WDTCR), r16
    ldi r16, 1 << CHANGE | 1 << WDE
    ldi r17, 0
#ifdef STORE
    sts _SFR_MEM_ADDR(WDTCR), r16
    ldi r17, 0
    sts _SFR_MEM_ADDR(WDTCR), r17
#else
    out _SFR_IO_ADDR(WDTCR), r16
    .rept GAP - 1
    nop
    .endr
    out _SFR_IO_ADDR(WDTCR), r17
#endif
    in r16, _SFR_IO_ADDR(WDTCR)
    sts result, r16
    ret
