; INT0 held low (the pin floats at 0) under the low-level sense, with a handler that
; touches neither I/O nor a flag: it is entered again after every instruction of the main
; loop, and X counts the entries.
#include <avr/io.h>

    .section .bss
    .global result
result: .skip 2

    .text
    .global INT0_vect
INT0_vect:
    ld r0, X+
    reti

    .global main
main:
    ldi r26, 0
    ldi r27, 1
    ldi r16, 1 << INT0
    out _SFR_IO_ADDR(EIMSK), r16
    sei
    ldi r17, 100
loop:
    dec r17
    brne loop
    cli
    subi r27, 1
    sts result, r26
    sts result + 1, r27
    clr r1
    ret
