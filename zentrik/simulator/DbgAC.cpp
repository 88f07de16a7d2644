#include "DbgAC.h"

namespace zk {

void TDbgAC::Bind(std::vector<std::string>&) {
    Active = chip_.Components.AC.Present;
    pins_.AddListener(this);
    if (!Active) return;
    pins_.Watch(chip_.Components.AC.PlusPin);
    pins_.Watch(chip_.Components.AC.MinusPin);
    for (const int32_t pin : chip_.Components.ADC.ChannelPins) pins_.Watch(pin);
}

int32_t TDbgAC::PositiveInput() const {
    const TcustomAC& ac = chip_.Components.AC;
    return chip_.Model.GetIOBit(ac.Bandgap) ? kBandgap : pins_.GetPinAnalog(ac.PlusPin);
}

void TDbgAC::SetPositiveInput(int32_t value) {
    const TcustomAC& ac = chip_.Components.AC;
    if (!chip_.Model.GetIOBit(ac.Bandgap)) pins_.SetPinAnalog(ac.PlusPin, value);
}

bool TDbgAC::NegativeFromMUX() const {
    const TWComponents& model = chip_.Model;
    return !model.GetIOBit(chip_.Components.ADC.ADEN) && model.GetIOBit(chip_.Components.AC.ACME);
}

// A MUX value without an ADC channel pin gives no pin: it reads 0 and takes no value.
int32_t TDbgAC::NegativePin() const {
    if (!NegativeFromMUX()) return chip_.Components.AC.MinusPin;
    const TCustomADC& adc = chip_.Components.ADC;
    const int32_t channel = chip_.Model.ReadBitField(adc.MUX[0], 3);
    return channel >= 0 ? adc.ChannelPins[channel] : -1;
}

int32_t TDbgAC::NegativeInput() const { return pins_.GetPinAnalog(NegativePin()); }

void TDbgAC::SetNegativeInput(int32_t value) { pins_.SetPinAnalog(NegativePin(), value); }

uint8_t TDbgAC::ComputeACO() {
    const uint8_t aco = PositiveInput() > NegativeInput();
    chip_.Model.SetIOBit(chip_.Components.AC.ACO, aco);
    return aco;
}

void TDbgAC::InstructionDone() {
    const TcustomAC& ac = chip_.Components.AC;
    TWComponents& model = chip_.Model;
    if (!Active || model.GetIOBit(ac.ACD)) return;
    Current = ComputeACO();
    bool flag = false;
    switch (model.ReadBitField(ac.ACIS0, 2)) {
    case 0: flag = Current != Previous; break;
    case 2: flag = Previous && !Current; break;
    case 3: flag = !Previous && Current; break;
    default: break;
    }
    if (flag) model.SetIOBit(ac.ACI, true);
    Previous = Current;
}

} // namespace zk
