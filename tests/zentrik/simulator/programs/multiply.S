; The multiply family after every status value of a small table, S disagreeing with
; N xor V among them: only Z and C may change. Each product is followed by SREG.
#include <avr/io.h>

#define SNAP  in r25, _SFR_IO_ADDR(SREG) $ st Y+, r25

    .section .bss
    .global result
result: .skip 96

    .text
    .global main
main:
    push r28
    push r29
    ldi r28, lo8(result)
    ldi r29, hi8(result)
    .irp status, 0x00, 0x10, 0x0C, 0x14, 0x2B, 0x3F, 0x6E, 0x7F
    ldi r20, \status $ ldi r16, 0xFF $ ldi r17, 0xFF $ out _SFR_IO_ADDR(SREG), r20 $ mul r16, r17 $ SNAP
    ldi r16, 0 $ out _SFR_IO_ADDR(SREG), r20 $ mul r16, r17 $ SNAP
    ldi r16, 0x80 $ ldi r17, 0x80 $ out _SFR_IO_ADDR(SREG), r20 $ muls r16, r17 $ SNAP
    ldi r16, 0x81 $ ldi r17, 0xFF $ out _SFR_IO_ADDR(SREG), r20 $ mulsu r16, r17 $ SNAP
    ldi r16, 0x80 $ ldi r17, 0x80 $ out _SFR_IO_ADDR(SREG), r20 $ fmul r16, r17 $ SNAP
    ldi r16, 0xF0 $ ldi r17, 0x70 $ out _SFR_IO_ADDR(SREG), r20 $ fmuls r16, r17 $ SNAP
    ldi r16, 0x90 $ ldi r17, 0xC0 $ out _SFR_IO_ADDR(SREG), r20 $ fmulsu r16, r17 $ SNAP
    .endr
    pop r29
    pop r28
    clr r1
    ret
