#pragma once
#include "zentrik/chip/WComponents.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace zk::test {

// A small chip laid out like an ATmega8: 32 registers, 64 I/O registers from data
// address 0x20, SRAM from 0x60, 4K words of program memory, 512 bytes of EEPROM.
inline TChipSizes SmallChip() {
    TChipSizes s;
    s.ProgramSize = 4096;
    s.SRAMSize = 0x460;
    s.SRAMOrg = 0x60;
    s.EEPROMSize = 512;
    s.RegistersSize = 32;
    s.RegistersOrg = 0;
    s.PortsSize = 64;
    s.PortsOrg = 0x20;
    return s;
}

// Reads the chip's registers and bits as the chip file reader does: named bits get
// implemented masks, the rest of the I/O space has none.
class ChipModelTest : public testing::Test {
protected:
    static constexpr int32_t kPortB = 0x18;
    static constexpr int32_t kGICR = 0x3B;
    static constexpr int32_t kTCNT1L = 0x2C;
    static constexpr int32_t kTCNT1H = 0x2D;

    void SetUp() override {
        model.ChipLoaded(SmallChip());
        auto& sram = model.SRAM;
        for (int32_t a = 0; a < 64; ++a)
            sram.ImplementedBits[static_cast<std::size_t>(a + 0x20)] = 0;
        AddRegister("PORTB", kPortB, {"PORTB0", "PORTB1", "PORTB2", "PORTB3", "PORTB4", "PORTB5", "PORTB6", "PORTB7"});
        AddRegister("GICR", kGICR, {"IVCE", "IVSEL", "-", "-", "-", "-", "INT0", "INT1"});
        AddRegister("TCNT1L", kTCNT1L, {});
        AddRegister("TCNT1H", kTCNT1H, {});
        model.IORegisters.ChipCount = static_cast<int32_t>(model.IORegisters.Items.size());
        model.ChipIOBitCount = static_cast<int32_t>(model.IOBits.size());
        model.Reset();
    }

    void AddRegister(const std::string& name, int32_t io, std::initializer_list<const char*> bits) {
        const auto index = static_cast<int32_t>(model.IORegisters.Items.size());
        uint8_t& mask = model.SRAM.ImplementedBits[static_cast<std::size_t>(io + 0x20)];
        if (bits.size() == 0)
            mask = 255;
        int b = 0;
        for (const char* bit : bits) {
            if (std::string(bit) != "-") {
                mask |= static_cast<uint8_t>(1 << b);
                model.AddIOBit({bit, b, io, index});
            }
            ++b;
        }
        model.AddIORegister({name, io, 1});
    }

    int32_t BitIndex(const std::string& name) const {
        for (std::size_t i = 0; i < model.IOBits.size(); ++i)
            if (model.IOBits[i].Name == name)
                return static_cast<int32_t>(i);
        return -1;
    }

    uint8_t& IO(int32_t io) { return model.SRAM.Values[static_cast<std::size_t>(io + 0x20)]; }

    TWComponents model;
};

// Runs Action and gives the text of the EAVRMessage it raises ("" when none).
template <class Action>
std::string MessageOf(Action action) {
    try {
        action();
    } catch (const EMessage& e) {
        return e.what();
    }
    return {};
}

} // namespace zk::test
