#include "MCUSetter.h"

#include "Chip.h"

#include <algorithm>

namespace zk {

void TMCUSetter::Validate(TSetterRecord& record) const {
    record.LimitChoice(2, static_cast<int>(chip_.Components.SM.Names.size()));
}

void TMCUSetter::MakeLines(TSetterRecord& record, TSetterLines& lines) const {
    Validate(record);
    if (!record.IsSet(1)) return;
    const TCustomSM& sm = chip_.Components.SM;
    TIOBitsGroup group = sm.SM;
    group.SplitValue(record[2]);
    std::vector<TIOBitsGroup::TRegister> registers = group.Registers;
    // SE joins the register that holds it, also one without sleep-mode bits.
    if (Has(sm.SE)) {
        const int32_t address = BitIOAddress(sm.SE);
        auto it = std::find_if(registers.begin(), registers.end(),
                               [&](const TIOBitsGroup::TRegister& r) { return r.IOAddress == address; });
        if (it == registers.end()) it = registers.insert(registers.end(), {address, 0, 0});
        it->Value |= Mask(sm.SE);
        it->Mask |= Mask(sm.SE);
    }
    for (const TIOBitsGroup::TRegister& reg : registers) {
        const std::string name = RegisterNameAt(reg.IOAddress);
        if (record.IsSet(3)) lines.Write(name, reg.Value);
        else lines.Update(name, reg.Mask, reg.Value, true);
    }
}

std::string TMCUSetter::GetSummary(TSetterRecord& record) const {
    Validate(record);
    return record.IsSet(1) ? chip_.Components.SM.ModeText(record[2]) : std::string();
}

std::vector<TSetterControl> TMCUSetter::Controls(const TSetterRecord&) const {
    TSetterControl mode = Box("SMLabel", 2, "SM");
    mode.Hint = "SM";
    mode.Texts = chip_.Components.SM.ModeList().Texts;
    TSetterControl write = Box("WriteUpdateMCUCRLabel", 3, "");
    write.Texts = {"Update control register", "Write to control register"};
    TSetterControl se = Box("SECheckBox", 1, "Enable");
    se.Hint = "SE";
    return {se, mode, write};
}

} // namespace zk
