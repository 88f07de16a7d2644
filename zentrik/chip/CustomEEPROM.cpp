#include "CustomEEPROM.h"

namespace zk {

void TCustomEEPROM::Resolve(const TResolveContext& context) {
    *this = TCustomEEPROM();
    const TIORegisterRef eear = context.Register("EEAR");
    const TIORegisterRef eearl = context.Register("EEARL");
    EEARL = eearl.Index > eear.Index ? eearl : eear;
    EEARH = context.Register("EEARH");
    EEDR = context.Register("EEDR");
    Present = EEARL.Present();
    if (!Present) return;
    AddressWidth = EEARH.Present() ? 2 : 1;
    EERE = context.Bit("EERE");
    EEWE = context.Bit("EEWE");
    EEMWE = context.Bit("EEMWE");
    EERIE = context.Bit("EERIE");
}

} // namespace zk
