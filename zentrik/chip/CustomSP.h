#pragma once
#include "ResolveContext.h"

namespace zk {

// The stack pointer: SP or SPL, and SPH.
class TCustomSP {
public:
    TIORegisterRef SPL;
    TIORegisterRef SPH;
    uint8_t Present = 0;

    void Resolve(const TResolveContext& context);
};

} // namespace zk
