#pragma once
#include "ChipDiagnostics.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TWComponents;
class TMnemonics;

// An I/O register as a descriptor keeps it: its index in the chip's register table and
// its data address, both -1 when the chip has no such register.
struct TIORegisterRef {
    int32_t Index = -1;
    int32_t Address = -1;
    bool Present() const { return Index >= 0; }
};

// A choice list as the setters and windows show it: the item texts, optional hints and
// the list's name or caption.
struct TValueList {
    std::string Name;
    std::vector<std::string> Texts;
    std::vector<std::string> Hints;
};

// What the descriptors see while they resolve a chip's names: the chip's register and
// bit tables, its instruction table and the warning sink. Names compare exactly unless
// a lookup says otherwise; -1 means not found.
class TResolveContext {
public:
    TResolveContext(const TWComponents& model, const TMnemonics& mnemonics, IChipDiagnostics& diagnostics)
        : Model(model), Mnemonics(mnemonics), Diagnostics(diagnostics) {}

    const TWComponents& Model;
    const TMnemonics& Mnemonics;
    IChipDiagnostics& Diagnostics;
    // When set, every bit and register a lookup finds: the check that a chip spells no name
    // in a way no descriptor looks for.
    struct TFound {
        std::vector<uint8_t> Bits, Registers;
    };
    TFound* Found = nullptr;

    // The last register with that name.
    TIORegisterRef Register(std::string_view name) const;
    TIORegisterRef FirstRegister(std::string_view name) const;
    TIORegisterRef RegisterNoCase(std::string_view name) const;
    TIORegisterRef RegisterAt(int32_t index) const;
    // The last bit with that name.
    int32_t Bit(std::string_view name) const;
    // The bit of the first name the chip has: the datasheets spell some bits more than one way.
    int32_t Bit(std::initializer_list<std::string_view> spellings) const;
    // A bit and a register a descriptor found by a scan of its own.
    void Note(int32_t bit) const;
    void NoteRegister(int32_t index) const;
    // I/O address of a bit's register; -1 for no bit.
    int32_t BitIOAddress(int32_t bit) const;
    int32_t RegisterIOAddress(int32_t registerIndex) const;

    void Warn(const std::string& text) const { Diagnostics.Warning(text); }

private:
    // The register a lookup found, noted.
    TIORegisterRef Taken(int32_t index) const;
};

} // namespace zk
