#pragma once
#include <cstdint>
#include <vector>

#include "zentrik/chip/WComponents.h"

namespace zk {

// The data-space hooks one model installed. Hooks hold a raw pointer to their model:
// they go when it is rebound (Clear) or destroyed.
class TDbgHooks {
public:
    TDbgHooks(TSRAM& sram, const void* owner) : sram_(sram), owner_(owner) {}
    ~TDbgHooks() { Clear(); }
    TDbgHooks(const TDbgHooks&) = delete;
    TDbgHooks& operator=(const TDbgHooks&) = delete;

    // An absent register (address below 0) gets no hook; the action's object is the owner.
    void Read(int32_t address, TReadAction action);
    void Write(int32_t address, TWriteAction action);
    void Clear();

private:
    TSRAM& sram_;
    const void* owner_;
    std::vector<int32_t> hooked_;
};

} // namespace zk
