#include "DbgHooks.h"

namespace zk {

void TDbgHooks::Read(int32_t address, TReadAction action) {
    if (address < 0 || address >= sram_.SRAMSize) return;
    sram_.SetReadAction(address, action);
    hooked_.push_back(address);
}

void TDbgHooks::Write(int32_t address, TWriteAction action) {
    if (address < 0 || address >= sram_.SRAMSize) return;
    sram_.SetWriteAction(address, action);
    hooked_.push_back(address);
}

void TDbgHooks::Clear() {
    for (int32_t address : hooked_) {
        if (address >= sram_.SRAMSize) continue;
        if (sram_.ReadActions[address].Object == owner_) sram_.ReadActions[address] = {};
        if (sram_.WriteActions[address].Object == owner_) sram_.WriteActions[address] = {};
    }
    hooked_.clear();
}

} // namespace zk
