#pragma once
#include "ResolveContext.h"

#include <cstdint>
#include <string>

namespace zk {

class TCustomPins;

// The analog comparator.
class TcustomAC {
public:
    uint8_t Present = 0;
    TIORegisterRef ACSR;
    int32_t ACIS0 = -1, ACIC = -1, ACIE = -1, ACI = -1, ACO = -1, Bandgap = -1, ACME = -1, ACD = -1;
    int32_t PlusPin = -1, MinusPin = -1;
    std::string BandgapName = "ACBG";
    int32_t ChannelExponent = 3;

    void Resolve(const TResolveContext& context, const TCustomPins& pins);

    static TValueList ACISList();
    static std::string ACISText(int32_t i);
    static TValueList ADCChannelList();
};

} // namespace zk
