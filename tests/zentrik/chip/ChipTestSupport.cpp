/*
 * Helpers for chip tests: finding a chip's text description under the data folder, reading a file
 * whole, generating chip bytes from description text, parsing those bytes into a TLoadedChip, and
 * building a full description from TDescription's sections. Text writes every section in a fixed
 * order with its heading and its closing "..." or "End.", so a test can replace one section and
 * still get a well-formed description.
 */
#include "ChipTestSupport.h"

#include "zentrik/chip/GeneratorChipFiles.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace zk::test {

std::filesystem::path ChipDescriptionPath(const std::string& chip) {
    // The path climbs three folders from ZK_TEST_SOURCE_DIR, then goes into data/chips; for
    // example, "ATtiny12" gives .../data/chips/ATtiny12.txt.
    return std::filesystem::path(ZK_TEST_SOURCE_DIR) / ".." / ".." / ".." / "data" / "chips" / (chip + ".txt");
}

std::string ReadTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file throws with its path instead of yielding empty text.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Binary mode keeps the bytes unchanged, with no newline translation.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> GenerateChip(const std::string& description) {
    TGeneratorChipFile generator;
    return generator.Generate(description);
}

void ParseInto(TLoadedChip& loaded, const std::vector<uint8_t>& bytes, const std::string& name) {
    // Parse warnings land in loaded.Diagnostics, because TLoadedChip builds its chip pointing
    // there.
    loaded.Chip.Parse(bytes, name);
}

std::string TDescription::Text() const {
    std::string registers;
    for (std::size_t i = 0; i < Registers.size(); ++i) {
        std::istringstream fields(Registers[i]);
        std::string address, name, kind;
        // Each entry is split on whitespace, and any missing field stays empty.
        fields >> address >> name >> kind;
        registers += address + "\n" + name + "\n";
        // A kind of "." or ".." is written as it is, on a single line.
        if (kind == "." || kind == "..") {
            registers += kind + "\n";
        } else {
            std::vector<std::string> bits{kind};
            // Otherwise kind is the first of the bit names, given bit 7 down to bit 0. They are
            // written after ":" in reverse, so "GIMSK - INT0 - - - - - -" gives six "-", then
            // INT0, then "-".
            for (std::string bit; fields >> bit;) bits.push_back(bit);
            if (bits.size() != 8) throw std::runtime_error("register needs eight bits: " + Registers[i]);
            registers += ":\n";
            for (auto bit = bits.rbegin(); bit != bits.rend(); ++bit) registers += *bit + "\n";
        }
        // Registers are separated by a blank line, and the last one is closed with "End.".
        registers += i + 1 == Registers.size() ? "End.\n" : "\n";
    }
    std::string pins = Pins;
    if (pins.empty()) pins = "1\n:in\nRESET\n";
    // Each pin entry ends with an empty line, so one newline is dropped before "..." is appended.
    if (pins.ends_with("\n\n")) pins.pop_back();
    return Header + "\nInstruction set\nMNEMONICS:\n-----\n" + Mnemonics + "...\n\nIORegisters:\n" + registers +
           "\nProcessor\nCPU:\n-----\n" + CPU + "\nADC\nAnalog to Digital Convertor:\n-----\nMUX:\n-----\n" + MUX +
           "...\nREFS:\n-----\n" + REFS + "...\nPS=000: " + PS0 + "\n\nTimers\nTimer/Counters:\n-----\n" + Timers +
           "\nPins\nPINS:\n-----\n" + pins + "...\n\nExternal interrupts\nEXTERNAL INTERRUPTS\n-----\nType:\n" +
           EIType + "\n-----\n\nSleep\nSLEEP MODES:\n-----\n" + SleepModes + "...\n\nInterrupts:\n" + Interrupts +
           "End.\n\nLock Bits:\n" + LockBits + "End.\nFuse Bits:\n" + FuseBits + "End.\nWrite Bits:\n" + WriteBits +
           "End.\nRead Bits:\n" + ReadBits + "End.\n\nProgrammer Connection:\n" + Connection + "End.\n";
}

} // namespace zk::test
