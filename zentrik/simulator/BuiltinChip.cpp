#include "BuiltinChip.h"

#include <cctype>
#include <string>

namespace zk {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct TRegisterFacts {
    const char* Name;
    int32_t IOAddress;
    const char* Bits[8];   // bit 0 first; nullptr for an unnamed bit
};

// I/O addresses and bit names as avr-libc's iom128.h gives them.
constexpr TRegisterFacts mega128Registers[] = {
    {"MCUCR", 0x35, {"IVCE", "IVSEL", "SM2", "SM0", "SM1", "SE", "SRW10", "SRE"}},
    {"TIFR", 0x36, {"TOV0", "OCF0", "TOV1", "OCF1B", "OCF1A", "ICF1", "TOV2", "OCF2"}},
    {"TIMSK", 0x37, {"TOIE0", "OCIE0", "TOIE1", "OCIE1B", "OCIE1A", "TICIE1", "TOIE2", "OCIE2"}},
    {"EIFR", 0x38, {"INTF0", "INTF1", "INTF2", "INTF3", "INTF4", "INTF5", "INTF6", "INTF7"}},
    {"EIMSK", 0x39, {"INT0", "INT1", "INT2", "INT3", "INT4", "INT5", "INT6", "INT7"}},
    {"RAMPZ", 0x3B, {"RAMPZ0"}},
    {"SPL", 0x3D, {}},
    {"SPH", 0x3E, {}},
    {"SREG", 0x3F, {"C", "Z", "N", "V", "S", "H", "T", "I"}},
};

struct TVectorFacts {
    int32_t Address;
    const char* Name;
    const char* Flag;
    const char* Caption;
};

constexpr TVectorFacts mega128Vectors[] = {
    {0x00, "RESET", "", "Reset"},
    {0x02, "INT0", "INTF0", "External Interrupt 0"},
    {0x04, "INT1", "INTF1", "External Interrupt 1"},
    {0x06, "INT2", "INTF2", "External Interrupt 2"},
    {0x08, "INT3", "INTF3", "External Interrupt 3"},
    {0x0A, "INT4", "INTF4", "External Interrupt 4"},
    {0x0C, "INT5", "INTF5", "External Interrupt 5"},
    {0x0E, "INT6", "INTF6", "External Interrupt 6"},
    {0x10, "INT7", "INTF7", "External Interrupt 7"},
    {0x1E, "OCIE0", "OCF0", "Timer/Counter0 Compare Match"},
    {0x20, "TOIE0", "TOV0", "Timer/Counter0 Overflow"},
};

void LoadMega128(TWComponents& chip, TCPUBinding& binding) {
    TChipSizes sizes;
    sizes.ProgramSize = 65536;
    sizes.SRAMSize = 0x1100;
    sizes.SRAMOrg = 0x100;
    sizes.EEPROMSize = 4096;
    sizes.RegistersSize = 32;
    sizes.RegistersOrg = 0;
    sizes.PortsSize = 224;
    sizes.PortsOrg = 32;
    chip.ChipLoaded(sizes);

    for (const TRegisterFacts& r : mega128Registers) {
        const int32_t index = chip.AddIORegister({r.Name, r.IOAddress, 1});
        for (int32_t bit = 0; bit < 8; ++bit)
            if (r.Bits[bit]) chip.AddIOBit({r.Bits[bit], bit, r.IOAddress, index});
    }
    chip.IORegisters.ChipCount = static_cast<int32_t>(chip.IORegisters.Items.size());
    chip.ChipIOBitCount = static_cast<int32_t>(chip.IOBits.size());

    for (const TVectorFacts& v : mega128Vectors) {
        TInterruptRecord record;
        record.VectorAddress = v.Address;
        record.Name = v.Name;
        record.FlagName = v.Flag;
        record.ActiveLevel = 1;
        record.Caption = v.Caption;
        chip.Interrupts.push_back(record);
    }
    chip.VectorTableEnd = 0x46;

    binding = {};
    binding.SREG = 0x3F + sizes.PortsOrg;
    binding.SPL = 0x3D + sizes.PortsOrg;
    binding.SPH = 0x3E + sizes.PortsOrg;
    binding.RAMPZ = 0x3B + sizes.PortsOrg;
    for (size_t i = 0; i < chip.IOBits.size(); ++i)
        if (chip.IOBits[i].Name == "SE") binding.SleepEnableBit = static_cast<int32_t>(i);
}

} // namespace

bool LoadBuiltinChip(std::string_view name, TWComponents& chip, TCPUBinding& binding) {
    if (!SameName(name, "ATMega128")) return false;
    LoadMega128(chip, binding);
    return true;
}

} // namespace zk
