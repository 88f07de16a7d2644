#include "DbgADC.h"

#include <algorithm>

namespace zk {

void TDbgADC::Bind(std::vector<std::string>&) { Active = chip_.Components.ADC.Present; }

int32_t TDbgADC::Divisor() const {
    const TCustomADC& adc = chip_.Components.ADC;
    const int32_t adps = std::max(chip_.Model.ReadBitField(adc.ADPS0, adc.ADPSCount), 0);
    return adc.Prescalers[adps & 7].Divider;
}

void TDbgADC::SetTiming() {
    HoldEnd = FirstConversion ? 29 : 5;
    ConversionLength = FirstConversion ? 25 : 13;
    Cycle = 1;
}

void TDbgADC::ResetState() {
    Converting = false;
    FirstConversion = true;
    Holding = false;
    SetTiming();
    PrescalerCount = Divisor() / 2;
    Sync();
}

void TDbgADC::Sync() { Asleep = !Active || (!chip_.Model.GetIOBit(chip_.Components.ADC.ADEN) && NextEvent() == kNoEvent); }

void TDbgADC::ClockEdge() {
    const TCustomADC& adc = chip_.Components.ADC;
    TWComponents& model = chip_.Model;
    if (!Converting) {
        if (!model.GetIOBit(adc.ADSC)) return;
        Converting = true;
        SetTiming();
        return;
    }
    if (++Cycle <= ConversionLength) return;
    FirstConversion = false;
    const int32_t result = model.GetIOBit(adc.ADLAR) ? Sample << 6 : Sample;
    if (adc.ADCL.Present()) model.SRAM.Values[adc.ADCL.Address] = static_cast<uint8_t>(result);
    if (adc.ADCH.Present()) model.SRAM.Values[adc.ADCH.Address] = static_cast<uint8_t>(result >> 8);
    if (!model.GetIOBit(adc.ADFR)) {
        model.SetIOBit(adc.ADSC, false);
        Converting = false;
    }
    model.SetIOBit(adc.ADIF, true);
    SetTiming();
}

// The ADC clock edge comes when the count reaches the divisor; a count left above it by
// a smaller divisor ends its period at once.
bool TDbgADC::Tick() {
    if (!Active) return false;
    const TCustomADC& adc = chip_.Components.ADC;
    TWComponents& model = chip_.Model;
    ADPS = std::max(model.ReadBitField(adc.ADPS0, adc.ADPSCount), 0) & 7;
    const int32_t divisor = adc.Prescalers[ADPS].Divider;
    if (!model.GetIOBit(adc.ADEN)) {
        ResetState();
        model.SetIOBit(adc.ADSC, false);
        return false;
    }
    if (divisor == 0) return false;
    const int32_t half = 2 * PrescalerCount / divisor;
    const bool wasHolding = Holding;
    Holding = Converting && half + 2 * Cycle < HoldEnd;
    if (wasHolding && !Holding) Sample = Input;
    if (++PrescalerCount >= divisor) {
        PrescalerCount = 0;
        ClockEdge();
    }
    return false;
}

bool TDbgADC::Waiting() const {
    const TCustomADC& adc = chip_.Components.ADC;
    const TWComponents& model = chip_.Model;
    return model.GetIOBit(adc.ADEN) && Divisor() > 0 && !Converting && !Holding && !model.GetIOBit(adc.ADSC);
}

// While converting, the event is the clock edge that ends the conversion: the result,
// ADIF and ADSC change there and nowhere before.
uint64_t TDbgADC::NextEvent() const {
    if (!Active) return kNoEvent;
    const TCustomADC& adc = chip_.Components.ADC;
    const TWComponents& model = chip_.Model;
    const int32_t adps = std::max(model.ReadBitField(adc.ADPS0, adc.ADPSCount), 0) & 7;
    if (adps != ADPS) return Time + 1;
    const int32_t divisor = adc.Prescalers[adps].Divider;
    if (!model.GetIOBit(adc.ADEN)) {
        const bool settled = !model.GetIOBit(adc.ADSC) && !Converting && !Holding && FirstConversion &&
                             Cycle == 1 && HoldEnd == 29 && ConversionLength == 25 && PrescalerCount == divisor / 2;
        return settled ? kNoEvent : Time + 1;
    }
    if (divisor == 0 || Waiting()) return kNoEvent;
    const uint64_t toEdge = PrescalerCount + 1 >= divisor ? 1 : static_cast<uint64_t>(divisor - PrescalerCount);
    uint64_t edges;
    if (Converting)
        edges = Cycle <= ConversionLength ? static_cast<uint64_t>(ConversionLength - Cycle + 1) : 1;
    else if (model.GetIOBit(adc.ADSC))
        edges = 1 + (FirstConversion ? 25 : 13);
    else
        return Time + 1;   // a hold left over from an edited cycle ends
    return Time + toEdge + (edges - 1) * static_cast<uint64_t>(divisor);
}

void TDbgADC::Skip(uint64_t cycles) {
    if (!Active) return;
    const int32_t divisor = Divisor();
    if (Waiting()) {
        const uint64_t toEdge = PrescalerCount + 1 >= divisor ? 1 : static_cast<uint64_t>(divisor - PrescalerCount);
        PrescalerCount = cycles < toEdge ? PrescalerCount + static_cast<int32_t>(cycles)
                                         : static_cast<int32_t>((cycles - toEdge) % divisor);
        return;
    }
    if (!chip_.Model.GetIOBit(chip_.Components.ADC.ADEN) || divisor == 0) return;   // settled
    // A conversion in progress: its inner steps, without an observable change.
    for (uint64_t i = 0; i < cycles; ++i) Tick();
}

} // namespace zk
