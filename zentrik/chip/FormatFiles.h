#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace zk {

class TFileGroup;

// Writers of the program and EEPROM images. Name is the base name (a path without
// extension); each writer appends its extension, writes the whole file and replaces
// any earlier one. A file error throws std::filesystem::filesystem_error and leaves
// an earlier file of that name as it was. Given a group, the file joins it and replaces
// the earlier one when the group commits.
namespace FormatFiles {

// One CRLF line per cell: the index as 6 hex digits, ":", the cell.
void WriteRomBytes(const uint8_t* data, std::size_t count, const std::filesystem::path& name,
                   TFileGroup* group = nullptr);
void WriteRomWords(const uint16_t* data, std::size_t count, const std::filesystem::path& name,
                   TFileGroup* group = nullptr);

// Intel HEX: data records of up to 16 bytes (8 words, low byte first), then the end
// record. Images reaching past 64 KiB get extended linear address records.
void WriteHexBytes(const uint8_t* data, std::size_t count, const std::filesystem::path& name,
                   TFileGroup* group = nullptr);
void WriteHexWords(const uint16_t* data, std::size_t count, const std::filesystem::path& name,
                   TFileGroup* group = nullptr);

// The Count bytes as they lie in memory.
void WriteBin(const void* data, std::size_t count, const std::filesystem::path& name, TFileGroup* group = nullptr);
// The words low byte first.
void WriteBinWords(const uint16_t* data, std::size_t count, const std::filesystem::path& name,
                   TFileGroup* group = nullptr);

// A word image as the bytes of program memory: each word low byte first, whatever the host.
std::vector<uint8_t> WordBytes(const uint16_t* data, std::size_t count);

} // namespace FormatFiles
} // namespace zk
