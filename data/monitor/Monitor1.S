; On-chip monitor for group 1 (AT90S4414/4434/8515/8535, ATmega161/163/323): the link on
; the SPI pins of port B, MOSI host data, SCK host clock, MISO chip data, PB4 chip clock.
.equ PINB_IO, 0x16
.equ PORTB_PIN_IO, 0x18
.equ DDRB_PIN_IO, 0x17
.equ DIN_PIN, PINB_IO
.equ DIN_PORT, PORTB_PIN_IO
.equ DIN_DDR, DDRB_PIN_IO
.equ DIN_BIT, 5
.equ CLK_PIN, PINB_IO
.equ CLK_PORT, PORTB_PIN_IO
.equ CLK_DDR, DDRB_PIN_IO
.equ CLK_BIT, 7
.equ DOUT_PORT, PORTB_PIN_IO
.equ DOUT_DDR, DDRB_PIN_IO
.equ DOUT_BIT, 6
.equ ACK_PORT, PORTB_PIN_IO
.equ ACK_DDR, DDRB_PIN_IO
.equ ACK_BIT, 4
.equ LINK_ON_UART_PINS, 0
.include "MonitorCore.inc"
