/*
 * Parses Intel HEX text into a byte image and copies that image into program memory. ReadLine
 * hands ReadHexBytes one bounded line at a time, RecordBytes turns it into checked bytes, and the
 * record type decides whether data is stored at an address built from the current base or the base
 * itself changes. Every format error is thrown as std::runtime_error naming the line. LoadHexImage
 * parses the whole input before it resets program memory, so input refused anywhere leaves that
 * memory as it was.
 */
#include "HexImage.h"

#include "common/FileRead.h"
#include "common/HexAddress.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk {

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::runtime_error("HEX line " + std::to_string(line) + ": " + what);
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A record is count, address high and low, type, count data bytes and a checksum, so it has 5 +
// count bytes. All bytes, the checksum included, must sum to 0 modulo 256: for 01 00 00 00 AA the
// checksum is 0x55, and 0xAB + 0x55 = 0x100.
std::vector<uint8_t> RecordBytes(const std::string& text, int line) {
    if (text.empty() || text[0] != ':') Fail(line, "a record must start with ':'");
    // With an even number of digits after the colon, text[i + 1] in the loop below always lies
    // inside the string.
    if ((text.size() - 1) % 2 != 0) Fail(line, "odd number of hex digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < text.size(); i += 2) {
        const int high = Digit(text[i]), low = Digit(text[i + 1]);
        if (high < 0 || low < 0) Fail(line, "not a hex digit");
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if (bytes.size() < 5) Fail(line, "record too short");
    if (bytes.size() != 5u + bytes[0]) Fail(line, "record length does not match its count");
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    if (sum != 0) Fail(line, "checksum error");
    return bytes;
}

// One line without its line end; false at the end of the input. A line longer than the
// longest record is refused as soon as it is, so no line is read whole.
bool ReadLine(std::istream& in, std::string& text, int line) {
    text.clear();
    char c;
    while (in.get(c) && c != '\n') {
        text += c;
        if (text.size() > kMaxHexLine + 1) break;   // one more for a CR
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() > kMaxHexLine)
        Fail(line, "longer than the longest record (" + std::to_string(kMaxHexLine) + " characters)");
    // A last line with no line end still counts: the stream has failed but text holds it, and the
    // next call returns false.
    return in || !text.empty();
}

} // namespace

THexBytes ReadHexBytes(std::istream& in, uint64_t limit, const std::string& memory) {
    THexBytes hex;
    THexBase base;
    std::string text;
    int line = 0;
    // ReadLine gets the number of the line it is about to read, so its length error names the same
    // line as the errors below.
    while (ReadLine(in, text, line + 1)) {
        ++line;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        if (text.empty()) continue;
        const std::vector<uint8_t> r = RecordBytes(text, line);
        const uint8_t count = r[0];
        const uint32_t offset = (r[1] << 8) | r[2];
        switch (r[3]) {
        case 0x00:
            for (uint32_t i = 0; i < count; ++i) {
                const uint64_t address = base.At(offset, i);
                if (address >= limit) Fail(line, "data beyond the " + memory);
                // The image grows to the highest address seen, and gaps are filled with 0xFF and
                // left undefined, so only Defined tells which bytes a record gave.
                if (address >= hex.Bytes.size()) {
                    hex.Bytes.resize(address + 1, 0xFF);
                    hex.Defined.resize(address + 1, 0);
                }
                hex.Bytes[address] = r[4 + i];
                hex.Defined[address] = 1;
            }
            break;
        case 0x01:
            if (count != 0) Fail(line, "end record with data");
            // Reading stops here, and nothing after the end record is read.
            return hex;
        case 0x02:
            if (count != 2) Fail(line, "segment address record needs 2 bytes");
            // A segment base is the 16-bit value times 16: 0x1000 gives 0x10000.
            base = {static_cast<uint32_t>((r[4] << 8) | r[5]) << 4, true};
            break;
        case 0x04:
            if (count != 2) Fail(line, "linear address record needs 2 bytes");
            // A linear base is the 16-bit value times 65536: 0x0001 gives 0x10000.
            base = {static_cast<uint32_t>((r[4] << 8) | r[5]) << 16, false};
            break;
        case 0x03:
            // Start addresses are checked for size only and leave the image unchanged.
            if (count != 4) Fail(line, "start segment address record needs 4 bytes");
            break;
        case 0x05:
            if (count != 4) Fail(line, "start linear address record needs 4 bytes");
            break;
        default:
            Fail(line, "unknown record type");
        }
    }
    // Reached when the input ends before any type 01 record.
    throw std::runtime_error("HEX file has no end record");
}

THexBytes ReadHexBytes(const std::filesystem::path& file, uint64_t limit, const std::string& memory) {
    std::istringstream in(ReadInputFile(file));
    return ReadHexBytes(in, limit, memory);
}

void LoadHexImage(std::istream& in, TPgm& pgm) {
    // The limit is program memory in bytes, two per word, so data past the last word is refused
    // before Reset clears anything.
    const THexBytes hex = ReadHexBytes(in, static_cast<uint64_t>(pgm.Words.size()) * 2, "program memory");
    pgm.Reset();
    for (std::size_t address = 0; address < hex.Bytes.size(); ++address) {
        if (!hex.Defined[address]) continue;
        const auto word = static_cast<int32_t>(address / 2);
        uint16_t& w = pgm.Words[static_cast<std::size_t>(word)];
        // Even addresses fill the low byte and odd ones the high byte of word address / 2: byte 5
        // becomes the high byte of word 2.
        w = (address & 1) ? static_cast<uint16_t>((w & 0x00FF) | (hex.Bytes[address] << 8))
                          : static_cast<uint16_t>((w & 0xFF00) | hex.Bytes[address]);
        pgm.Extend(word + 1);
        pgm.Occupied[static_cast<std::size_t>(word)] = 1;
        // Highest ends at the word holding the highest defined byte.
        if (word > pgm.Highest) pgm.Highest = word;
    }
}

void LoadHexImage(const std::filesystem::path& file, TPgm& pgm) {
    std::istringstream in(ReadInputFile(file));
    LoadHexImage(in, pgm);
}

} // namespace zk
