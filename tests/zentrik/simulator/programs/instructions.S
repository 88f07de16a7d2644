; Instructions a C compiler rarely emits, each followed by a snapshot of SREG.
#include <avr/io.h>

#define SNAP  in r25, _SFR_IO_ADDR(SREG) $ st Y+, r25

    .section .bss
    .global result
result: .skip 96

    .section .progmem.data, "a", @progbits
bytes: .byte 0x11, 0x22, 0x33, 0x44

    .text
    .global main
main:
    push r28
    push r29
    ldi r28, lo8(result)
    ldi r29, hi8(result)
    ; fractional and signed multiplies
    ldi r16, 0x80 $ ldi r17, 0x80 $ fmul r16, r17 $ SNAP $ st Y+, r0 $ st Y+, r1
    ldi r16, 0xF0 $ ldi r17, 0x70 $ fmuls r16, r17 $ SNAP $ st Y+, r0 $ st Y+, r1
    ldi r16, 0x90 $ ldi r17, 0xC0 $ fmulsu r16, r17 $ SNAP $ st Y+, r0 $ st Y+, r1
    ldi r16, 0x81 $ ldi r17, 0xFF $ mulsu r16, r17 $ SNAP $ st Y+, r0 $ st Y+, r1
    ldi r16, 0x80 $ ldi r17, 0x80 $ muls r16, r17 $ SNAP $ st Y+, r0 $ st Y+, r1
    ldi r16, 0 $ mul r16, r17 $ SNAP
    ; T flag, swap
    ldi r20, 0x5A $ bst r20, 3 $ bld r21, 0 $ bst r20, 0 $ bld r21, 7 $ swap r20 $ SNAP
    st Y+, r20 $ st Y+, r21
    ; unary operations and shifts
    ldi r22, 0x80 $ neg r22 $ SNAP $ st Y+, r22
    ldi r22, 0x08 $ neg r22 $ SNAP $ st Y+, r22
    clr r22 $ com r22 $ SNAP
    ldi r22, 0x81 $ asr r22 $ SNAP $ st Y+, r22
    sec $ ldi r22, 0x02 $ ror r22 $ SNAP $ st Y+, r22
    ldi r22, 0x01 $ lsr r22 $ SNAP
    ldi r22, 0x7F $ inc r22 $ SNAP
    ldi r22, 0x80 $ dec r22 $ SNAP
    ; word arithmetic
    ldi r24, 0xFF $ ldi r25, 0xFF $ adiw r24, 1 $ in r23, _SFR_IO_ADDR(SREG) $ st Y+, r23
    sbiw r24, 1 $ in r23, _SFR_IO_ADDR(SREG) $ st Y+, r23 $ st Y+, r24
    ldi r26, 0x3F $ ldi r27, 0x00 $ adiw r26, 0x3F $ in r23, _SFR_IO_ADDR(SREG) $ st Y+, r23 $ st Y+, r26
    ; 16-bit compare chains
    ldi r16, 1 $ ldi r17, 0 $ ldi r18, 0 $ ldi r19, 0 $ cp r16, r18 $ cpc r17, r19 $ SNAP
    ldi r16, 0 $ cp r16, r18 $ cpc r17, r19 $ SNAP
    ldi r16, 0x10 $ cpi r16, 0x20 $ SNAP $ sbci r16, 0x00 $ SNAP
    ; skips over one- and two-word instructions
    ldi r22, 7
    cpse r22, r22
    sts result + 95, r22
    sbrc r22, 3
    ldi r22, 0x55
    sbrs r22, 0
    jmp skipped_far
    st Y+, r22
    ldi r23, 0x81 $ out _SFR_IO_ADDR(DDRA), r23 $ cbi _SFR_IO_ADDR(DDRA), 0 $ sbi _SFR_IO_ADDR(DDRA), 3
    in r23, _SFR_IO_ADDR(DDRA) $ st Y+, r23
    sbis _SFR_IO_ADDR(DDRA), 7
    ldi r22, 0x66
    sbic _SFR_IO_ADDR(DDRA), 0
    ldi r22, 0x67
    st Y+, r22
    ldi r23, 0 $ out _SFR_IO_ADDR(DDRA), r23
    ; pointer forms
    ldi r26, lo8(result + 80) $ ldi r27, hi8(result + 80)
    ldi r22, 0xA1 $ st X+, r22 $ ldi r22, 0xA2 $ st X+, r22 $ ld r23, -X $ st Y+, r23
    ldi r30, lo8(result + 80) $ ldi r31, hi8(result + 80)
    ldd r23, Z+1 $ std Z+5, r23 $ ld r24, Z+ $ st Y+, r24 $ st Y+, r30
    movw r2, r30 $ st Y+, r2 $ st Y+, r3
    ; program memory
    ldi r30, lo8(bytes) $ ldi r31, hi8(bytes)
    lpm r22, Z+ $ lpm r23, Z $ lpm $ st Y+, r22 $ st Y+, r23 $ st Y+, r0
    ldi r22, 0 $ out _SFR_IO_ADDR(RAMPZ), r22
    ldi r30, lo8(bytes) $ ldi r31, hi8(bytes)
    elpm r22, Z+ $ elpm r23, Z $ elpm $ st Y+, r22 $ st Y+, r23 $ st Y+, r0
    ldi r30, lo8(bytes + 3) $ ldi r31, hi8(bytes + 3) $ elpm r22, Z+ $ in r23, _SFR_IO_ADDR(RAMPZ) $ st Y+, r23 $ st Y+, r30 $ st Y+, r22
    ldi r22, 0 $ out _SFR_IO_ADDR(RAMPZ), r22
    ; indirect jumps and calls, pushes
    ldi r30, pm_lo8(target) $ ldi r31, pm_hi8(target) $ icall $ st Y+, r22
    ldi r30, pm_lo8(back) $ ldi r31, pm_hi8(back) $ ijmp
    sts result + 94, r22
back:
    ldi r22, 0x3C $ push r22 $ pop r23 $ st Y+, r23
    ; status flag set and clear
    set $ sev $ seh $ sen $ sez $ sec $ SNAP
    clt $ clv $ clh $ cln $ clz $ clc $ SNAP
    ses $ SNAP $ cls $ SNAP
    ; branches on each flag
    ldi r22, 0 $ sec $ brcs 1f $ ori r22, 1
1:  clz $ breq 2f $ ori r22, 2
2:  sen $ brpl 3f $ ori r22, 4
3:  set $ brtc 4f $ ori r22, 8
4:  sev $ brvs 5f $ ori r22, 16
5:  st Y+, r22
    nop
    spm
    wdr
    pop r29
    pop r28
    clr r1
    ret
target:
    ldi r22, 0x99
    ret
skipped_far:
    rjmp skipped_far
