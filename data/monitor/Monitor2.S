; On-chip monitor for group 2 (ATmega103/603/128): host data on PE0 (PDI), chip data on
; PE1 (PDO), host clock on PB1 (SCK), chip clock on PB0.
.equ PINB_IO, 0x16
.equ PORTB_PIN_IO, 0x18
.equ DDRB_PIN_IO, 0x17
.equ PINE_IO, 0x01
.equ PORTE_PIN_IO, 0x03
.equ DDRE_PIN_IO, 0x02
.equ DIN_PIN, PINE_IO
.equ DIN_PORT, PORTE_PIN_IO
.equ DIN_DDR, DDRE_PIN_IO
.equ DIN_BIT, 0
.equ CLK_PIN, PINB_IO
.equ CLK_PORT, PORTB_PIN_IO
.equ CLK_DDR, DDRB_PIN_IO
.equ CLK_BIT, 1
.equ DOUT_PORT, PORTE_PIN_IO
.equ DOUT_DDR, DDRE_PIN_IO
.equ DOUT_BIT, 1
.equ ACK_PORT, PORTB_PIN_IO
.equ ACK_DDR, DDRB_PIN_IO
.equ ACK_BIT, 0
.equ LINK_ON_UART_PINS, 1
.include "MonitorCore.inc"
