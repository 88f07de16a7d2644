#pragma once
#include <string_view>

#include "DbgCPU.h"

namespace zk {

// Chips described in code, for the tests and the headless driver while no chip file is
// at hand: "ATMega128" with its memories, CPU registers, sleep-enable bit and the
// vectors of the external interrupts and timer 0. The name is compared without regard
// to case. False when no such chip is built in.
bool LoadBuiltinChip(std::string_view name, TWComponents& chip, TCPUBinding& binding);

} // namespace zk
