#include "CustomEI.h"

#include "ChipReader.h"
#include "CustomPins.h"
#include "GeneratorChipFiles.h"
#include "WComponents.h"

#include <array>
#include <string_view>

namespace zk {

namespace {

constexpr std::array<std::string_view, 3> kTypes = {"Reserved", "Any logical change", "Combination 0"};

} // namespace

void TCustomEI::Generate(TGeneratorChipFile& generator) {
    generator.SkipToSection("EXTERNAL INTERRUPTS");
    generator.Expect("Type:");
    const std::string line = generator.ReadLine();
    int32_t type = -1;
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (line == kTypes[i]) type = static_cast<int32_t>(i);
    if (type < 0) TGeneratorChipFile::Fail("Bad external interrupt type: \"" + line + "\"");
    generator.AppendInteger(type);
    generator.ReadLine();
}

void TCustomEI::Load(TChipReader& reader) { Type = reader.ReadInRange(0, static_cast<int32_t>(kTypes.size()) - 1); }

void TCustomEI::Resolve(const TResolveContext& context, const TCustomPins& pins) {
    Present = 1;
    Interrupts.fill(TInterrupt());
    Count = 8;
    ISCOnly[0] = ISCOnly[1] = 1;
    INT0IOAddress = INTF0IOAddress = ISCIOAddress[0] = ISCIOAddress[1] = PINBIOAddress = -1;
    PCIE = PCIF = -1;

    for (int32_t n = 0; n < 8; ++n) {
        TInterrupt& record = Interrupts[n];
        const std::string number = std::to_string(n);
        record.INT = context.Bit("INT" + number);
        record.AnyChange = Type == 1 || (Type == 2 && n >= 4);
        record.INTF = context.Bit("INTF" + number);
        record.ISC0 = context.Bit({"ISC" + number + "0", "ISC" + number});
        record.ISC1 = context.Bit("ISC" + number + "1");
        record.ISCCount = (record.ISC0 >= 0) + (record.ISC1 >= 0);
        if (record.ISC1 >= 0 && record.ISC0 < 0)
            context.Warn("ISC" + number + "1 without the ISC" + number + "0");
        record.Pin = pins.FindInput("INT" + number);
        if (record.INT < 0) {
            Count = n;
            break;
        }
    }
    if (Interrupts[0].INT < 0) {
        context.Warn("IO Bit INT0 not found");
        return;
    }
    INT0IOAddress = context.BitIOAddress(Interrupts[0].INT);
    INTF0IOAddress = context.BitIOAddress(Interrupts[0].INTF);
    for (int32_t n = 0; n < Count; ++n) {
        NoteISCRegister(context, Interrupts[n].ISC0);
        NoteISCRegister(context, Interrupts[n].ISC1);
    }
    PCIE = context.Bit("PCIE");
    PCIF = context.Bit("PCIF");
    const auto& bits = context.Model.IOBits;
    for (int32_t i = 0; i < static_cast<int32_t>(bits.size()); ++i)
        for (int slot = 0; slot < 2; ++slot)
            if (ISCIOAddress[slot] >= 0 && bits[i].IOAddress == ISCIOAddress[slot] && IsForeignBit(i))
                ISCOnly[slot] = 0;
    const TIORegisterRef pinb = context.FirstRegister("PINB");
    PINBIOAddress = context.RegisterIOAddress(pinb.Index);
    if ((PCIE >= 0) != (PCIF >= 0)) context.Warn("Detect Error of PCIF and PCIE");
    if (PCIE >= 0 && PINBIOAddress < 0) context.Warn("Can not Detect PinB for PCIE in ExternalInterruptsForm");
}

void TCustomEI::NoteISCRegister(const TResolveContext& context, int32_t bit) {
    const int32_t address = context.BitIOAddress(bit);
    if (address < 0) return;
    if (ISCIOAddress[0] < 0) ISCIOAddress[0] = address;
    else if (ISCIOAddress[0] != address && ISCIOAddress[1] < 0) ISCIOAddress[1] = address;
}

bool TCustomEI::IsForeignBit(int32_t bit) const {
    for (const TInterrupt& record : Interrupts)
        if (bit == record.ISC0 || bit == record.ISC1) return false;
    return true;
}

std::string TCustomEI::SenseText(int32_t n, int32_t value) const {
    if (n < 0 || n >= 8) return {};
    const TInterrupt& record = Interrupts[n];
    if (record.ISCCount == 2) {
        switch (value) {
        case 0: return "low level";
        case 1: return record.AnyChange ? "any logical change" : "Reserved";
        case 2: return "falling edge";
        case 3: return "rising edge";
        default: return {};
        }
    }
    if (record.ISCCount == 1) {
        if (value == 0) return "falling edge";
        if (value == 1) return "rising edge";
    }
    return {};
}

TValueList TCustomEI::SenseList(int32_t n) const {
    TValueList list;
    if (n < 0 || n >= 8 || Interrupts[n].ISC0 < 0) return list;
    for (int32_t v = 0; v < (1 << Interrupts[n].ISCCount); ++v) list.Texts.push_back(SenseText(n, v));
    return list;
}

} // namespace zk
