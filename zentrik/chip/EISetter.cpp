#include "EISetter.h"

#include "Chip.h"

namespace zk {

namespace {

constexpr int kInterrupts = 8;

} // namespace

void TEISetter::Validate(TSetterRecord& record) const {
    for (int n = 0; n < kInterrupts; ++n) {
        const TCustomEI::TInterrupt& i = chip_.Components.EI.Interrupts[static_cast<std::size_t>(n)];
        if (Has(i.ISC0)) record.LimitChoice(EIByte::ISC0 + n, 1 << i.ISCCount);
    }
}

bool TEISetter::InControlRegister(int n, int slot) const {
    const TCustomEI& ei = chip_.Components.EI;
    const int32_t address = ei.ISCIOAddress[slot];
    return address >= 0 && BitIOAddress(ei.Interrupts[static_cast<std::size_t>(n)].ISC0) == address;
}

bool TEISetter::OffersUpdate() const {
    const TCustomEI& ei = chip_.Components.EI;
    return (ei.ISCIOAddress[0] >= 0 && !ei.ISCOnly[0]) || (ei.ISCIOAddress[1] >= 0 && !ei.ISCOnly[1]);
}

void TEISetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    Validate(record);
    const TCustomEI& ei = chip_.Components.EI;
    for (int slot = 0; slot < 2; ++slot) {
        if (ei.ISCIOAddress[slot] < 0 || !record.IsSet(EIByte::WriteA + slot)) continue;
        uint32_t value = 0, mask = 0;
        for (int n = 0; n < kInterrupts; ++n) {
            if (!InControlRegister(n, slot)) continue;
            const TCustomEI::TInterrupt& i = ei.Interrupts[static_cast<std::size_t>(n)];
            const int at = Position(i.ISC0);
            value |= static_cast<uint32_t>(record[EIByte::ISC0 + n]) << at;
            mask |= ((1u << i.ISCCount) - 1) << at;
        }
        const std::string name = RegisterNameAt(ei.ISCIOAddress[slot]);
        if (!ei.ISCOnly[slot] && record.IsSet(EIByte::Update)) lines.Update(name, mask, value, false);
        else lines.Write(name, value);
    }
    const auto collect = [&](int first, int32_t TCustomEI::TInterrupt::*bit, int32_t pinBit, int pinByte) {
        uint32_t value = 0;
        for (int n = 0; n < kInterrupts; ++n)
            if (record.IsSet(first + n)) value |= Mask(ei.Interrupts[static_cast<std::size_t>(n)].*bit);
        if (record.IsSet(pinByte)) value |= Mask(pinBit);
        return value;
    };
    // Flags clear by writing ones: exactly the chosen ones.
    if (ei.INTF0IOAddress >= 0 && record.IsSet(EIByte::WriteFlags))
        lines.Write(RegisterNameAt(ei.INTF0IOAddress),
                    collect(EIByte::INTF0, &TCustomEI::TInterrupt::INTF, ei.PCIF, EIByte::PCIF));
    if (ei.INT0IOAddress >= 0 && record.IsSet(EIByte::WriteMask))
        lines.Write(RegisterNameAt(ei.INT0IOAddress),
                    collect(EIByte::INT0, &TCustomEI::TInterrupt::INT, ei.PCIE, EIByte::PCIE));
}

std::string TEISetter::GetSummary(TSetterRecord& record) const {
    Validate(record);
    const TCustomEI& ei = chip_.Components.EI;
    std::string text;
    const auto add = [&](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += "\r\n";
        text += part;
    };
    const auto joined = [](std::string& part, const std::string& line) {
        if (!part.empty()) part += "\r\n";
        part += line;
    };
    if (ei.INT0IOAddress >= 0 && record.IsSet(EIByte::WriteMask)) {
        std::string part = "*** MASK : ***";
        for (int n = 0; n < kInterrupts; ++n)
            if (Has(ei.Interrupts[static_cast<std::size_t>(n)].INT))
                part += "\r\n   INT" + std::to_string(n) + (record.IsSet(EIByte::INT0 + n) ? ": Enable" : ": Disable");
        if (Has(ei.PCIE))
            part += record.IsSet(EIByte::PCIE) ? "\r\n   Pin change: Enable" : "\r\n   Pin change: Disable";
        add(part);
    }
    if (ei.INTF0IOAddress >= 0 && record.IsSet(EIByte::WriteFlags)) {
        std::string part;
        for (int n = 0; n < kInterrupts; ++n)
            if (Has(ei.Interrupts[static_cast<std::size_t>(n)].INTF) && record.IsSet(EIByte::INTF0 + n))
                joined(part, "   Clear INTF" + std::to_string(n));
        if (Has(ei.PCIF) && record.IsSet(EIByte::PCIF)) part += "\r\n   Pin changed";
        if (!part.empty()) add("*** FLAGS : ***\r\n" + part);
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (ei.ISCIOAddress[slot] < 0 || !record.IsSet(EIByte::WriteA + slot)) continue;
        std::string part;
        for (int n = 0; n < kInterrupts; ++n)
            if (InControlRegister(n, slot))
                joined(part, "   ISC" + std::to_string(n) + " : " + ei.SenseText(n, record[EIByte::ISC0 + n]));
        if (!part.empty()) add("*** SENCE : ***\r\n" + part);
    }
    return text.empty() ? "*** Empty ***" : text;
}

std::vector<TSetterControl> TEISetter::Controls(const TSetterRecord& buffer) const {
    const TCustomEI& ei = chip_.Components.EI;
    std::vector<TSetterControl> controls;
    for (int n = 0; n < kInterrupts; ++n) {
        const TCustomEI::TInterrupt& i = ei.Interrupts[static_cast<std::size_t>(n)];
        const std::string number = std::to_string(n);
        controls.push_back(Box("INT" + number + "CheckBox", EIByte::INT0 + n, "INT" + number, Has(i.INT),
                               buffer.IsSet(EIByte::WriteMask)));
        controls.push_back(Box("INTF" + number + "CheckBox", EIByte::INTF0 + n, "INTF" + number, Has(i.INTF),
                               buffer.IsSet(EIByte::WriteFlags)));
        const int slot = InControlRegister(n, 0) ? 0 : 1;
        TSetterControl sense = Box("ISC" + number + "Label", EIByte::ISC0 + n, "ISC" + number, Has(i.ISC0),
                                   buffer.IsSet(EIByte::WriteA + slot));
        sense.Texts = ei.SenseList(n).Texts;
        sense.Hint = "ISC" + number;
        controls.push_back(sense);
    }
    const bool flags = ei.INTF0IOAddress >= 0;
    const bool a = ei.ISCIOAddress[0] >= 0, b = ei.ISCIOAddress[1] >= 0;
    TSetterControl mode = Box("SetUpdateEICRLabel", EIByte::Update, "", OffersUpdate());
    mode.Texts = {"Set registers", "Update registers"};
    controls.insert(controls.end(),
                    {Box("EIMSKCheckBox", EIByte::WriteMask, RegisterNameAt(ei.INT0IOAddress)),
                     Box("EIFRCheckBox", EIByte::WriteFlags, RegisterNameAt(ei.INTF0IOAddress), flags),
                     Box("ClearFlagsGroupBox", 0, "Clear Flags", flags),
                     Box("EICRACheckBox", EIByte::WriteA, RegisterNameAt(ei.ISCIOAddress[0]), a),
                     Box("EICRBCheckBox", EIByte::WriteB, RegisterNameAt(ei.ISCIOAddress[1]), b),
                     Box("SenceControlGroupBox", 0, "Sence control", a || b), mode,
                     Box("PCIECheckBox", EIByte::PCIE, "Pin change", Has(ei.PCIE), buffer.IsSet(EIByte::WriteMask)),
                     Box("PCIFCheckBox", EIByte::PCIF, "Pin changed", Has(ei.PCIF), buffer.IsSet(EIByte::WriteFlags))});
    return controls;
}

void TEISetter::PageChanged(TSetterRecord& buffer, const TSetterRecord&) const {
    buffer = TSetterRecord::OfLength(RecordLength());
    for (int k = EIByte::WriteMask; k <= EIByte::WriteB; ++k) buffer.Set(k, 1);
    // Where other bits share a control register, a new setter keeps them.
    buffer.Set(EIByte::Update, OffersUpdate() ? 1 : 0);
}

} // namespace zk
