#pragma once
#include "ChipTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace zk::test {

// Small chip descriptions for the setter paths the supplied chips cannot reach.
TDescription URSELChip();               // a USART with URSEL, UBRRH at UCSRC's address, XCK
TDescription SharedUBRRHIChip();        // two UARTs keeping their high UBRR bits in UBRRHI
TDescription PinChangeChip();           // INT0, INT1 and the pin-change interrupt
TDescription SharedSenseChip();         // the sense bits of INT0 and INT1 beside SE and SM
TDescription TwoSleepRegistersChip();   // SM0 and SE in MCUCR, SM1 and SM2 in MCUCSR
// All of them, by a name for each.
std::vector<std::pair<std::string, TDescription>> MadeUpChips();

} // namespace zk::test
