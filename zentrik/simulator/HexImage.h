#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "zentrik/chip/WComponents.h"

namespace zk {

// The longest record: a colon and 260 bytes of two digits.
constexpr std::size_t kMaxHexLine = 521;

// The bytes an Intel HEX file gives, by address: Defined is 1 where a data record gave the
// byte, and both end after the highest byte given.
struct THexBytes {
    std::vector<uint8_t> Bytes;
    std::vector<uint8_t> Defined;
};

// Reads an Intel HEX file: record types 00 (data), 01 (end, without data), 02 and 04
// (segment and linear base, see THexBase); 03 and 05 (start addresses, 4 bytes) are ignored, any other
// type is refused. Throws std::runtime_error naming the line for a damaged file, a line
// longer than the longest record, a missing end record or data at or beyond Limit bytes
// (the text names Memory), and std::system_error for a file that is not a regular file of
// at most kMaxInputFileSize.
THexBytes ReadHexBytes(std::istream& in, uint64_t limit, const std::string& memory);
THexBytes ReadHexBytes(const std::filesystem::path& file, uint64_t limit, const std::string& memory);

// Reads an Intel HEX program image into program memory, as ReadHexBytes. The memory is
// cleared first; the highest written program address becomes the last word of the image.
void LoadHexImage(std::istream& in, TPgm& pgm);
void LoadHexImage(const std::filesystem::path& file, TPgm& pgm);

} // namespace zk
