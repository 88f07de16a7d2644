; Timer0 overflows at CK and INT0 falling edges the program makes on its own PD0, while
; the main loop lets interrupts in by OUT SREG as often as by SEI and moves the pin right
; after either. The overflow handler restores SREG with OUT, which lets none in.
#include <avr/io.h>

    .section .bss
    .global result
result: .skip 2

    .text
    .global TIMER0_OVF_vect
TIMER0_OVF_vect:
    in r2, _SFR_IO_ADDR(SREG)
    inc r20
    out _SFR_IO_ADDR(SREG), r2
    reti

    .global INT0_vect
INT0_vect:
    inc r21
    reti

    .global main
main:
    sbi _SFR_IO_ADDR(DDRD), 0
    ldi r16, 1 << ISC01
    sts EICRA, r16
    ldi r16, 1 << INT0
    out _SFR_IO_ADDR(EIMSK), r16
    ldi r16, 1 << CS00
    out _SFR_IO_ADDR(TCCR0), r16
    ldi r16, 1 << TOIE0
    out _SFR_IO_ADDR(TIMSK), r16
    ldi r18, 0x80
    clr r19
    clr r20
    clr r21
loop:
    out _SFR_IO_ADDR(SREG), r18
    sbi _SFR_IO_ADDR(PORTD), 0
    out _SFR_IO_ADDR(SREG), r19
    cbi _SFR_IO_ADDR(PORTD), 0
    nop
    sei
    sbi _SFR_IO_ADDR(PORTD), 0
    cli
    cbi _SFR_IO_ADDR(PORTD), 0
    cpi r20, 200
    brne loop
    sts result, r20
    sts result + 1, r21
    clr r1
    ret
