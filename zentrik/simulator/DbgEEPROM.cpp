#include "DbgEEPROM.h"

namespace zk {

void TDbgEEPROM::Bind(std::vector<std::string>&) {
    hooks_.Clear();
    const TCustomEEPROM& d = Descriptor();
    Active = d.Present && d.EEDR.Present() && chip_.Model.EEPROM.EEPROMSize > 0;
    if (!Active) return;
    // The address is read when a read strobe or the end of a write acts; a write to it
    // asks only whether a write is under way, which changes at events alone.
    for (const TIORegisterRef* reg : {&d.EEARL, &d.EEARH})
        if (reg->Present()) ReadAtEvents(reg->Address);
    hooks_.Write(d.EEARL.Address, MakeWriteAction<&TDbgEEPROM::WriteEEAR<false>>(this));
    hooks_.Write(d.EEARH.Address, MakeWriteAction<&TDbgEEPROM::WriteEEAR<true>>(this));
    hooks_.Write(chip_.Model.IOBitRef(d.EEWE).Address, MakeWriteAction<&TDbgEEPROM::WriteEECR>(this));
}

// A write under way keeps EEWE set and takes no read strobe; else EEWE starts a write only
// where EEMWE was set before: the write that sets both at once starts none.
void TDbgEEPROM::WriteEECR(uint8_t value) {
    const TCustomEEPROM& d = Descriptor();
    if (Writing())
        value = static_cast<uint8_t>((value | chip_.Model.IOBitMask(d.EEWE)) & ~chip_.Model.IOBitMask(d.EERE));
    else if (d.EEMWE >= 0 && !Bit(d.EEMWE))
        value = static_cast<uint8_t>(value & ~chip_.Model.IOBitMask(d.EEWE));
    const int32_t address = chip_.Model.IOBitRef(d.EEWE).Address;
    chip_.Model.SRAM.Values[address] = value & chip_.Model.SRAM.ImplementedBits[address];
}

bool TDbgEEPROM::Writing() const {
    const TCustomEEPROM& d = Descriptor();
    return Active && Bit(d.EEWE) && (WriteCountdown > 0 || d.EEMWE < 0 || Bit(d.EEMWE));
}

template <bool High>
void TDbgEEPROM::WriteEEAR(uint8_t value) {
    if (Writing()) return;
    const int32_t address = (High ? Descriptor().EEARH : Descriptor().EEARL).Address;
    chip_.Model.SRAM.Values[address] = value & chip_.Model.SRAM.ImplementedBits[address];
}

void TDbgEEPROM::SetAddress(int32_t address) {
    const TCustomEEPROM& d = Descriptor();
    if (Writing()) return;
    std::vector<uint8_t>& data = chip_.Model.SRAM.Values;
    data[d.EEARL.Address] = static_cast<uint8_t>(address);
    if (d.AddressWidth == 2 && d.EEARH.Present()) data[d.EEARH.Address] = static_cast<uint8_t>(address >> 8);
}

void TDbgEEPROM::ResetState() {
    WriteCountdown = 0;
    MWECountdown = 0;
    chip_.Model.EEPROM.LastWritten = -1;
    SleepWhenIdle();
}

int32_t TDbgEEPROM::Address() const {
    const TCustomEEPROM& d = Descriptor();
    const std::vector<uint8_t>& data = chip_.Model.SRAM.Values;
    int32_t address = data[d.EEARL.Address];
    if (d.AddressWidth == 2 && d.EEARH.Present()) address += 256 * data[d.EEARH.Address];
    // The EEPROM ignores the address bits it does not implement.
    return address % chip_.Model.EEPROM.EEPROMSize;
}

bool TDbgEEPROM::Tick() {
    if (!Active) return false;
    const TCustomEEPROM& d = Descriptor();
    TWComponents& model = chip_.Model;
    uint8_t& eedr = model.SRAM.Values[d.EEDR.Address];
    if (Bit(d.EERE)) {
        model.SetIOBit(d.EERE, false);
        cpu_.Stall += kReadStall;
        eedr = model.EEPROM.Values[Address()];
    }
    if (d.EEMWE >= 0) {
        if (Bit(d.EEMWE)) {
            if (MWECountdown == 0) MWECountdown = kMWECycles;
            if (--MWECountdown == 0) model.SetIOBit(d.EEMWE, false);
        } else {
            MWECountdown = 0;
            // A write cannot start without EEMWE.
            if (WriteCountdown == 0) model.SetIOBit(d.EEWE, false);
        }
    }
    if (Bit(d.EEWE)) {
        if (WriteCountdown == 0) WriteCountdown = CyclesForWrite;
        if (--WriteCountdown == 0) {
            model.SetIOBit(d.EEWE, false);
            const int32_t address = Address();
            model.EEPROM.LastWritten = address;
            model.EEPROM.Values[address] = eedr;
        }
    } else {
        WriteCountdown = 0;
    }
    return false;
}

// Only a write under way with nothing else pending passes cycles quietly: its countdown
// runs to the cycle that lands the byte.
uint64_t TDbgEEPROM::NextEvent() const {
    if (!Active) return kNoEvent;
    const TCustomEEPROM& d = Descriptor();
    const bool mwe = d.EEMWE >= 0 && Bit(d.EEMWE);
    if (Bit(d.EERE) || mwe || MWECountdown != 0) return Time + 1;
    if (!Bit(d.EEWE)) return WriteCountdown != 0 ? Time + 1 : kNoEvent;
    return WriteCountdown > 1 ? Time + static_cast<uint64_t>(WriteCountdown) : Time + 1;
}

void TDbgEEPROM::Skip(uint64_t cycles) {
    if (WriteCountdown > 0) WriteCountdown -= static_cast<int32_t>(cycles);
}

} // namespace zk
