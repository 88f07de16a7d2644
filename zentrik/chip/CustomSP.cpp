#include "CustomSP.h"

namespace zk {

void TCustomSP::Resolve(const TResolveContext& context) {
    SPL = context.Register("SPL");
    if (const TIORegisterRef sp = context.Register("SP"); sp.Index > SPL.Index) SPL = sp;
    SPH = context.Register("SPH");
    Present = SPL.Present();
}

} // namespace zk
