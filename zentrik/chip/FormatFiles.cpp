#include "FormatFiles.h"

#include "common/FileWrite.h"

#include <bit>
#include <string>
#include <string_view>
#include <vector>

namespace zk::FormatFiles {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kRecordBytes = 16;

void AppendHex(std::string& out, uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 15];
}

// The base name with its extension, written whole or not at all.
void WriteFile(const std::filesystem::path& name, const char* extension, const void* data, std::size_t size,
               TFileGroup* group) {
    std::filesystem::path target = name;
    target += extension;
    const std::string_view bytes(static_cast<const char*>(data), size);
    if (group)
        group->Write(target, bytes);
    else
        WriteFileReplacing(target, bytes);
}

void AppendRecord(std::string& out, uint32_t address, uint8_t type, const uint8_t* data, std::size_t count) {
    unsigned sum = static_cast<unsigned>(count) + (address & 255) + ((address >> 8) & 255) + type;
    out += ':';
    AppendHex(out, static_cast<uint32_t>(count), 2);
    AppendHex(out, address & 0xFFFF, 4);
    AppendHex(out, type, 2);
    for (std::size_t i = 0; i < count; ++i) {
        AppendHex(out, data[i], 2);
        sum += data[i];
    }
    AppendHex(out, (256 - (sum & 255)) & 255, 2);
    out += "\r\n";
}

std::string HexText(const uint8_t* data, std::size_t count) {
    std::string out;
    uint32_t segment = 0;
    for (std::size_t start = 0; start < count; start += kRecordBytes) {
        // Records of 16 bytes never straddle a 64 KiB boundary.
        const uint32_t upper = static_cast<uint32_t>(start >> 16);
        if (upper != segment) {
            const uint8_t high[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            AppendRecord(out, 0, 4, high, 2);
            segment = upper;
        }
        const std::size_t n = count - start < kRecordBytes ? count - start : kRecordBytes;
        AppendRecord(out, static_cast<uint32_t>(start), 0, data + start, n);
    }
    out += ":00000001FF\r\n";
    return out;
}

template <class Cell>
std::string RomText(const Cell* data, std::size_t count) {
    std::string out;
    out.reserve(count * (sizeof(Cell) == 1 ? 11 : 13));
    for (std::size_t i = 0; i < count; ++i) {
        AppendHex(out, static_cast<uint32_t>(i), 6);
        out += ':';
        AppendHex(out, data[i], sizeof(Cell) * 2);
        out += "\r\n";
    }
    return out;
}

} // namespace

std::vector<uint8_t> WordBytes(const uint16_t* data, std::size_t count) {
    std::vector<uint8_t> bytes;
    bytes.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(data[i]));
        bytes.push_back(static_cast<uint8_t>(data[i] >> 8));
    }
    return bytes;
}

namespace {

// The words' bytes, low byte first. On a little-endian host they already lie so: a copy
// would only take fresh memory.
template <class Write>
void WithWordBytes(const uint16_t* data, std::size_t count, Write write) {
    if constexpr (std::endian::native == std::endian::little) {
        write(reinterpret_cast<const uint8_t*>(data), count * 2);
    } else {
        const std::vector<uint8_t> bytes = WordBytes(data, count);
        write(bytes.data(), bytes.size());
    }
}

} // namespace

void WriteRomBytes(const uint8_t* data, std::size_t count, const std::filesystem::path& name, TFileGroup* group) {
    const std::string text = RomText(data, count);
    WriteFile(name, ".rom", text.data(), text.size(), group);
}

void WriteRomWords(const uint16_t* data, std::size_t count, const std::filesystem::path& name, TFileGroup* group) {
    const std::string text = RomText(data, count);
    WriteFile(name, ".rom", text.data(), text.size(), group);
}

void WriteHexBytes(const uint8_t* data, std::size_t count, const std::filesystem::path& name, TFileGroup* group) {
    const std::string text = HexText(data, count);
    WriteFile(name, ".hex", text.data(), text.size(), group);
}

void WriteHexWords(const uint16_t* data, std::size_t count, const std::filesystem::path& name, TFileGroup* group) {
    WithWordBytes(data, count, [&](const uint8_t* bytes, std::size_t size) { WriteHexBytes(bytes, size, name, group); });
}

void WriteBin(const void* data, std::size_t count, const std::filesystem::path& name, TFileGroup* group) {
    WriteFile(name, ".bin", data, count, group);
}

void WriteBinWords(const uint16_t* data, std::size_t count, const std::filesystem::path& name, TFileGroup* group) {
    WithWordBytes(data, count, [&](const uint8_t* bytes, std::size_t size) { WriteBin(bytes, size, name, group); });
}

} // namespace zk::FormatFiles
