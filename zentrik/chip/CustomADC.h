#pragma once
#include "ResolveContext.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

class TChipReader;
class TCustomCPU;
class TCustomPins;
class TGeneratorChipFile;

// The analog-to-digital converter.
class TCustomADC {
public:
    struct TPrescaler {
        std::string Text;
        int32_t Divider;
    };

    uint8_t Present = 0;
    int32_t PrescalerZero = 0;          // chip file: 0 choice 0 is invalid, 1 it divides by 2
    TIORegisterRef ADCL, ADCH, ADCSR, ADMUX;
    int32_t ADPS0 = -1, ADIE = -1, ADIF = -1, ADFR = -1, ADSC = -1, ADEN = -1, ADLAR = -1, REFS0 = -1;
    std::array<int32_t, 5> MUX{-1, -1, -1, -1, -1};
    std::array<int32_t, 8> ChannelPins{-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t MUXCount = 0;
    int32_t ADPSCount = 3;
    int32_t REFSCount = 2;
    std::array<TPrescaler, 8> Prescalers;
    std::vector<std::string> MUXNames;
    std::vector<std::string> REFSNames;
    std::string Suffix;                 // "A" when the status register is ADCSRA

    TCustomADC();

    static void Generate(TGeneratorChipFile& generator);
    void Load(TChipReader& reader);
    void Resolve(const TResolveContext& context, const TCustomPins& pins);

    std::string PrescalerComment(const TCustomCPU& cpu, int32_t i) const;
    TValueList PrescalerList(const TCustomCPU& cpu) const;
    TValueList MUXList() const;
    TValueList REFSList() const;
    std::string REFSText(int32_t i, bool wrap) const;

private:
    void CountMUXBits(const TResolveContext& context);
    void ApplyPS0();
};

} // namespace zk
