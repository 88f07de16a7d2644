#include "tests/support/TestFiles.h"
#include "zentrik/hardware/DeviceTimes.h"
#include "zentrik/hardware/sim/SimChips.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <strings.h>

namespace zk::test {
namespace {

// One part of avrdude's configuration: its facts and, per memory, the instruction patterns.
struct TConfPart {
    std::map<std::string, std::string> Facts;                              // "signature" -> "0x1e 0x97 0x02"
    std::map<std::string, std::map<std::string, std::string>> Memories;   // memory -> key -> value
};

std::string Strip(const std::string& pattern) {
    std::string bits;
    for (char c : pattern)
        if (c != '.' && c != '-' && c != ' ' && c != '\t' && c != '\n' && c != '"') bits += c;
    return bits;
}

std::map<std::string, TConfPart> ReadConf() {
    const std::string text = ReadFileBytes("/etc/avrdude.conf");
    std::map<std::string, TConfPart> parts;
    const std::regex partStart(R"(\npart\b)");
    std::vector<std::size_t> starts;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), partStart); it != std::sregex_iterator(); ++it)
        starts.push_back(static_cast<std::size_t>(it->position()));
    starts.push_back(text.size());
    const std::regex assignment(R"re(\b(\w+)\s*=\s*([^;]*);)re");
    const std::regex memory(R"re(memory\s+"(\w+)"([\s\S]*?)\n\s*;)re");
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        std::string body = text.substr(starts[i], starts[i + 1] - starts[i]);
        TConfPart part;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), memory); it != std::sregex_iterator(); ++it) {
            const std::string inner = (*it)[2];
            for (auto a = std::sregex_iterator(inner.begin(), inner.end(), assignment); a != std::sregex_iterator(); ++a)
                part.Memories[(*it)[1]][(*a)[1]] = (*a)[2];
        }
        body = std::regex_replace(body, memory, "");
        for (auto a = std::sregex_iterator(body.begin(), body.end(), assignment); a != std::sregex_iterator(); ++a)
            part.Facts.emplace((*a)[1], (*a)[2]);
        std::string desc = part.Facts["desc"];
        desc.erase(std::remove(desc.begin(), desc.end(), '"'), desc.end());
        for (char& c : desc) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!desc.empty()) parts.emplace(desc, part);
    }
    return parts;
}

int Number(const std::string& text) { return static_cast<int>(std::stol(text, nullptr, 0)); }

// Our pattern against avrdude's: every cell letter of ours where avrdude has an i or o (it
// reads and writes whole bytes, unused bits included), and equal fixed command bits.
void ExpectSamePattern(const TSimChipSpec& spec, const TSimBitsInstruction& ours, const std::string& conf) {
    const std::string chip = spec.Name;
    const std::string a = Strip(ours.Pattern), b = Strip(conf);
    // Where one instruction reads lock and fuse bits, each memory owns its own cells.
    const auto owned = [&spec, &ours](char c) {
        for (const TSimCell& cell : spec.Cells)
            if (cell.Letter == c) return TSimChipSpec::IsLock(cell) == (std::string(ours.Memory) == "lock");
        return false;
    };
    ASSERT_EQ(b.size(), 32u) << chip << " " << conf;
    for (std::size_t i = 0; i < 32; ++i) {
        const bool letter = owned(a[i]);
        const bool data = b[i] == 'i' || b[i] == 'o';
        if (letter && !data)
            ADD_FAILURE() << chip << " " << ours.Memory << " " << ours.Kind << " bit " << i << ": ours " << ours.Pattern
                          << ", avrdude " << b;
        if (i < 16 && (a[i] == '0' || a[i] == '1') && (b[i] == '0' || b[i] == '1') && a[i] != b[i])
            ADD_FAILURE() << chip << " " << ours.Memory << " command bit " << i << ": ours " << ours.Pattern
                          << ", avrdude " << b;
    }
}

TEST(SimChipsCrossCheck, TheInstructionTablesAgreeWithAvrdude) {
    const std::map<std::string, TConfPart> parts = ReadConf();
    ASSERT_GT(parts.size(), 100u);
    std::string missing;
    for (const TSimChipSpec& chip : SimChips()) {
        std::string key = chip.Name;
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto found = parts.find(key);
        // avrdude's AT90S4434 entry repeats the AT90S4433's lock and fuse reads; its
        // datasheet reads both as the AT90S8535 does.
        if (key == "AT90S4434") continue;
        if (found == parts.end()) {
            missing += std::string(missing.empty() ? "" : " ") + chip.Name;
            continue;
        }
        const TConfPart& part = found->second;
        const std::string signature = part.Facts.at("signature");
        char expected[32];
        std::snprintf(expected, sizeof expected, "0x%02x 0x%02x 0x%02x", chip.Signature[0], chip.Signature[1],
                      chip.Signature[2]);
        EXPECT_EQ(strcasecmp(signature.c_str(), expected), 0) << chip.Name << " " << signature;
        const auto& flash = part.Memories.at("flash");
        EXPECT_EQ(Number(flash.at("size")), chip.FlashWords * 2) << chip.Name;
        if (chip.PageWords > 0) EXPECT_EQ(Number(flash.at("page_size")), chip.PageWords * 2) << chip.Name;
        else EXPECT_TRUE(flash.count("write_lo")) << chip.Name << " writes by byte";
        if (part.Memories.count("eeprom")) { EXPECT_EQ(Number(part.Memories.at("eeprom").at("size")), chip.EEPROMBytes) << chip.Name; }
        for (const TSimBitsInstruction& instruction : chip.Instructions) {
            const auto memory = part.Memories.find(instruction.Memory);
            ASSERT_NE(memory, part.Memories.end()) << chip.Name << " has no " << instruction.Memory;
            const auto pattern = memory->second.find(instruction.Kind == 'R' ? "read" : "write");
            ASSERT_NE(pattern, memory->second.end()) << chip.Name << " " << instruction.Memory << " " << instruction.Kind;
            ExpectSamePattern(chip, instruction, pattern->second);
        }
    }
    // These chips are not in the file; their tables stand on the datasheets alone.
    EXPECT_EQ(missing, "AT90S2323 ATtiny22 ATmega603 ATmega323") << "chips avrdude.conf lacks: " << missing;
    RecordProperty("LackingInAvrdudeConf", missing);
}

// The programmer's times are avrdude's: the shortest and the longest write delay of flash,
// EEPROM and the fuses (the lock where a chip has no fuse), the erase delay and the values a
// read gives while the chip is busy.
TEST(SimChipsCrossCheck, TheWriteTimesAndPollingValuesAgreeWithAvrdude) {
    const std::map<std::string, TConfPart> parts = ReadConf();
    for (const TSimChipSpec& chip : SimChips()) {
        std::string key = chip.Name;
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto found = parts.find(key);
        if (found == parts.end()) continue;
        const TConfPart& part = found->second;
        const TDeviceTimes& times = DeviceTimes(chip.SignatureWord());
        const auto expect = [&](const std::string& memory, const TWriteTime& time, const std::array<uint8_t, 2>* poll) {
            const auto& m = part.Memories.at(memory);
            EXPECT_EQ(time.At5VUs, Number(m.at("min_write_delay"))) << chip.Name << " " << memory;
            EXPECT_EQ(time.MaxUs, Number(m.at("max_write_delay"))) << chip.Name << " " << memory;
            if (!poll) return;
            std::istringstream readback(m.at("readback"));
            std::string p1, p2;
            readback >> p1 >> p2;
            EXPECT_EQ((*poll)[0], Number(p1)) << chip.Name << " " << memory;
            EXPECT_EQ((*poll)[1], Number(p2)) << chip.Name << " " << memory;
        };
        expect("flash", times.Flash, &times.FlashPoll);
        if (part.Memories.count("eeprom")) expect("eeprom", times.EEPROM, &times.EEPROMPoll);
        for (const char* fuse : {"lfuse", "fuse", "lock"})
            if (part.Memories.count(fuse) && part.Memories.at(fuse).count("max_write_delay")) {
                expect(fuse, times.Fuse, nullptr);
                break;
            }
        EXPECT_EQ(times.Erase.MaxUs, Number(part.Facts.at("chip_erase_delay"))) << chip.Name;
    }
}

} // namespace
} // namespace zk::test
