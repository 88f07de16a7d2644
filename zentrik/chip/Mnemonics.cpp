#include "Mnemonics.h"

#include "ChipReader.h"

#include "zentrik/workspace/MessageExceptions.h"

#include <array>
#include <stdexcept>

namespace zk {

namespace {

using namespace MnemonicFlag;

#define PM "\xB1" // the sign character, kept apart so no letter joins its hex escape

// Most rows show their signature in the reference window.
constexpr TMnemonicRec Row(std::string_view signature, uint16_t code, uint32_t flags) {
    return {signature, signature, code, flags};
}

// A row the window shows in a friendlier form, or (empty display text) not at all.
constexpr TMnemonicRec Shown(std::string_view signature, std::string_view display, uint16_t code, uint32_t flags) {
    return {signature, display, code, flags};
}

constexpr std::array<TMnemonicRec, TMnemonics::kOperationCount> kOperations{{
    Row("R->P", 0xB800, 0),
    Row("P->R", 0xB000, 0),
    Row("[X]->R", 0x900C, 0),
    Row("[X++]->R", 0x900D, 0),
    Row("[--X]->R", 0x900E, 0),
    Row("[Y]->R", 0x8008, 0),
    Row("[Y++]->R", 0x9009, 0),
    Row("[--Y]->R", 0x900A, 0),
    Row("[Z]->R", 0x8000, 0),
    Row("[Z++]->R", 0x9001, 0),
    Row("[--Z]->R", 0x9002, 0),
    Row("[#]->R", 0x9000, DataAddress),
    Row("VAR->R", 0x9000, DataAddress),
    Row("R->VAR", 0x9200, DataAddress),
    Row("R->[X]", 0x920C, 0),
    Row("R->[X++]", 0x920D, 0),
    Row("R->[--X]", 0x920E, 0),
    Row("R->[Y]", 0x8208, 0),
    Row("R->[Y++]", 0x9209, 0),
    Row("R->[--Y]", 0x920A, 0),
    Row("R->[Z]", 0x8200, 0),
    Row("R->[Z++]", 0x9201, 0),
    Row("R->[--Z]", 0x9202, 0),
    Row("R->[#]", 0x9200, DataAddress),
    Row("R->", 0x920F, 0),
    Row("R->[SP]", 0x920F, 0),
    Row("->R", 0x900F, 0),
    Row("[SP]->R", 0x900F, 0),
    Shown("R.->", "R.#->", 0xFA00, 0),
    Shown("R.->T", "R.#->T", 0xFA00, 0),
    Shown("->R.", "->R.#", 0xF800, 0),
    Shown("T->R.", "T->R.#", 0xF800, 0),
    Row("-R-", 0x9400, 0),
    Row("-R", 0x9401, 0),
    Row("R++", 0x9403, 0),
    Row("R--", 0x940A, 0),
    Row("R>>", 0x9406, 0),
    Row(">R>>", 0x9407, 0),
    Row(PM "R>>", 0x9405, 0),
    Row(">>R<<", 0x9402, 0),
    Row("R?", 0x2000, SameRegister),
    Row("R", 0x2400, SameRegister),
    Row("<<R", 0x0C00, SameRegister),
    Row("<<R<", 0x1C00, SameRegister),
    Shown("[Z#]->R", "[Z+#]->R", 0x8000, Displacement),
    Shown("[Y#]->R", "[Y+#]->R", 0x8008, Displacement),
    Shown("R->[Z#]", "R->[Z+#]", 0x8200, Displacement),
    Shown("R->[Y#]", "R->[Y+#]", 0x8208, Displacement),
    Row("R->R", 0x2C00, SwapRegisters),
    Row("R->>R", 0x0100, RegisterPairs | SwapRegisters),
    Row("R+R", 0x0C00, 0),
    Row("R+R+", 0x1C00, 0),
    Row("R-R", 0x1800, 0),
    Row("R-R-", 0x0800, 0),
    Shown("R&R", "R & R", 0x2000, 0),
    Shown("R!R", "R ! R", 0x2800, 0),
    Shown("R^R", "R ^ R", 0x2400, 0),
    Shown("R=R", "R = R", 0x1400, 0),
    Shown("R*R", "R * R", 0x9C00, 0),
    Shown(PM "R*" PM "R", PM "R * " PM "R", 0x0200, UpperRegisters),
    Shown(PM "R*R", PM "R * R", 0x0300, MiddleRegisters),
    Shown("R*" PM "R", "R * " PM "R", 0x0300, MiddleRegisters | SwapRegisters),
    Shown(".R*.R", ".R * .R", 0x0308, MiddleRegisters),
    Shown(PM ".R*" PM ".R", PM ".R * " PM ".R", 0x0380, MiddleRegisters),
    Shown(PM ".R*.R", PM ".R * .R", 0x0388, MiddleRegisters),
    Shown(".R*" PM ".R", ".R * " PM ".R", 0x0388, MiddleRegisters | SwapRegisters),
    Shown("#->P.", "#->P.#", 0x9800, SelectBit9),
    Row("R=R=", 0x0400, 0),
    Row("#->R", 0xE000, Immediate8),
    Shown("R#", "R+#\r\nR-#", 0x5000, Immediate8 | Negate),
    Shown("R#-", "R-#-", 0x4000, Immediate8 | Negate),
    Shown("W#", "W+#\r\nW-#", 0x9600, Immediate6),
    Shown("X#", "X+#\r\nX-#", 0x9610, Immediate6),
    Shown("Y#", "Y+#\r\nY-#", 0x9620, Immediate6),
    Shown("Z#", "Z+#\r\nZ-#", 0x9630, Immediate6),
    Shown("R&#", "R & #", 0x7000, Immediate8),
    Shown("R&|#", "R &| #", 0x7000, Immediate8 | Complement),
    Shown("R!#", "R ! #", 0x6000, Immediate8),
    Shown("R=#", "R = #", 0x3000, Immediate8),
    Row("#->C", 0x9488, SelectBit7),
    Row("#->N", 0x94A8, SelectBit7),
    Row("#->Z", 0x9498, SelectBit7),
    Row("#->I", 0x94F8, SelectBit7),
    Row("#->S", 0x94C8, SelectBit7),
    Row("#->V", 0x94B8, SelectBit7),
    Row("#->T", 0x94E8, SelectBit7),
    Row("#->", 0x94E8, SelectBit7),
    Row("#->H", 0x94D8, SelectBit7),
    Row("NOP", 0x0000, 0),
    Row("LPM", 0x95C8, 0),
    Row("LPM[Z]", 0x95C8, 0),
    Row("LPM->R", 0x9004, 0),
    Row("LPM[Z]->R", 0x9004, 0),
    Row("LPM[Z++]->R", 0x9005, 0),
    Row("ELPM", 0x95D8, 0),
    Row("ELPM[Z]", 0x95D8, 0),
    Row("ELPM->R", 0x9006, 0),
    Row("ELPM[Z]->R", 0x9006, 0),
    Row("ELPM[Z++]->R", 0x9007, 0),
    Row("SPM", 0x95E8, 0),
    Row("SLEEP", 0x9588, 0),
    Row("WDR", 0x95A8, 0),
    Row("RET", 0x9508, 0),
    Row("RETI", 0x9518, 0),
    Row("JMP", 0x9409, 0),
    Shown("JMP#", "JMP #", 0x940C, LongJump),
    Shown("RJMP", "", 0xC000, Relative),
    Row("CALL", 0x9509, 0),
    Shown("CALL#", "CALL #", 0x940E, LongJump),
    Row("#", 0xD000, Relative),
}};

constexpr std::array<TMnemonicRec, 13> kConditions{{
    Row("=", 0xF001, Branch),
    Row("-=", 0xF401, Branch),
    Row("C=#", 0xF400, Branch | SelectBit10),
    Row(">=", 0xF400, Branch),
    Row("<", 0xF000, Branch),
    Row("-", 0xF002, Branch),
    Row("+", 0xF402, Branch),
    Row(PM ">=", 0xF404, Branch),
    Row(PM "<", 0xF004, Branch),
    Row("H=#", 0xF405, Branch | SelectBit10),
    Row("T=#", 0xF406, Branch | SelectBit10),
    Row("V=#", 0xF403, Branch | SelectBit10),
    Row("I=#", 0xF407, Branch | SelectBit10),
}};

constexpr std::array<TMnemonicRec, 3> kSkips{{
    Row("R=R", 0x1000, 0),
    Shown("R.=#", "R.#=#", 0xFC00, SelectBit9),
    Shown("P.=#", "P.#=#", 0x9900, SelectBit9),
}};

constexpr std::array<TMnemonicRec, 3> kInvertedSkips{{
    Row("R-=R", 0x1000, 0),
    Shown("R.=#", "R.#=#", 0xFE00, SelectBit9),
    Shown("P.=#", "P.#=#", 0x9B00, SelectBit9),
}};

#undef PM

TChipMnemonic ChipRow(const TMnemonicRec& rec) { return {rec.Signature, rec.Template, rec.Flags}; }

TMnemonicItemArray CopyOf(std::span<const TMnemonicRec> table) {
    TMnemonicItemArray rows;
    rows.reserve(table.size());
    for (const TMnemonicRec& rec : table) rows.push_back(ChipRow(rec));
    return rows;
}

uint32_t ReadLE32(std::span<const uint8_t> data, std::size_t& position) {
    if (position > data.size() || data.size() - position < 4) TChipReader::Damaged();
    const uint8_t* p = data.data() + position;
    position += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void AppendLE32(std::vector<uint8_t>& output, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) output.push_back(uint8_t(value >> shift));
}

} // namespace

std::span<const TMnemonicRec> TMnemonics::StaticTable(TMnemonicTable table) {
    switch (table) {
    case TMnemonicTable::Operations: return kOperations;
    case TMnemonicTable::Conditions: return kConditions;
    case TMnemonicTable::Skips: return kSkips;
    case TMnemonicTable::InvertedSkips: return kInvertedSkips;
    }
    return {};
}

const TMnemonicItemArray& TMnemonics::Table(TMnemonicTable table) const {
    return tables_[static_cast<int>(table)];
}

std::size_t TMnemonics::TFirstRows::SlotOf(std::string_view signature) const {
    // The multiplication carries every character into the top bits the slot is taken from.
    return static_cast<std::size_t>((TNoCaseHash{}(signature) * 0x9E3779B97F4A7C15ull) >> Shift);
}

const TChipMnemonic* TMnemonics::Find(TMnemonicTable table, std::string_view signature) const {
    const int t = static_cast<int>(table);
    const TFirstRows& index = firstRows_[t];
    if (index.Slots.empty()) return nullptr;
    for (std::size_t slot = index.SlotOf(signature);; slot = (slot + 1) & index.Mask) {
        const int32_t row = index.Slots[slot];
        if (row < 0) return nullptr;
        const TChipMnemonic& found = tables_[t][static_cast<std::size_t>(row)];
        if (EqualNoCase(found.Signature, signature)) return &found;
    }
}

void TMnemonics::IndexTables() {
    for (int t = 0; t < 4; ++t) {
        const TMnemonicItemArray& rows = tables_[t];
        TFirstRows& index = firstRows_[t];
        int bits = 2;
        while ((std::size_t{1} << bits) < rows.size() * 4) ++bits;
        index.Slots.assign(std::size_t{1} << bits, -1);
        index.Shift = 64 - bits;
        index.Mask = index.Slots.size() - 1;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            std::size_t slot = index.SlotOf(rows[row].Signature);
            // A later row of a signature already there stays unreachable, as in a walk.
            while (index.Slots[slot] >= 0 &&
                   !EqualNoCase(rows[static_cast<std::size_t>(index.Slots[slot])].Signature, rows[row].Signature))
                slot = (slot + 1) & index.Mask;
            if (index.Slots[slot] < 0) index.Slots[slot] = static_cast<int32_t>(row);
        }
    }
}

void TMnemonics::BuildChipTables(std::span<const uint8_t> data, std::size_t& position) {
    std::size_t at = position;
    const uint32_t count = ReadLE32(data, at);
    // The count comes from the file: check that its rows are there before reserving.
    if ((data.size() - at) / 4 < count) TChipReader::Damaged();
    std::vector<uint32_t> rows(count);
    for (uint32_t& row : rows) {
        row = ReadLE32(data, at);
        if (row >= kOperationCount) TChipReader::Damaged();
    }
    SelectOperations(rows);
    position = at;
}

void TMnemonics::SelectOperations(std::span<const uint32_t> rows) {
    TMnemonicItemArray operations;
    operations.reserve(rows.size());
    for (uint32_t row : rows) operations.push_back(ChipRow(kOperations.at(row)));
    tables_[0] = std::move(operations);
    tables_[1] = CopyOf(kConditions);
    tables_[2] = CopyOf(kSkips);
    tables_[3] = CopyOf(kInvertedSkips);
    IndexTables();
}

int TMnemonics::FindOperation(std::string_view line) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\xC2' && i + 1 < line.size() && line[i + 1] == kSignChar) continue;
        text += line[i];
    }
    for (std::size_t row = 0; row < kOperations.size(); ++row)
        if (kOperations[row].Signature == text) return static_cast<int>(row);
    return -1;
}

void TMnemonics::ReadMnemonicsSection(const std::function<std::string()>& nextLine,
                                      std::vector<uint8_t>& output) {
    const std::size_t countAt = output.size();
    AppendLE32(output, 0);
    uint32_t count = 0;
    for (std::string line = nextLine(); line != "..."; line = nextLine()) {
        const int row = FindOperation(line);
        if (row < 0) throw std::runtime_error("Unknown mnemonic: " + line);
        AppendLE32(output, static_cast<uint32_t>(row));
        ++count;
    }
    for (int i = 0; i < 4; ++i) output[countAt + i] = uint8_t(count >> (8 * i));
}

} // namespace zk
