#pragma once
#include <cstddef>
#include <filesystem>
#include <istream>

#include "zentrik/chip/WComponents.h"

namespace zk {

// The longest record: a colon and 260 bytes of two digits.
constexpr std::size_t kMaxHexLine = 521;

// Reads an Intel HEX program image into program memory: record types 00 (data), 01 (end),
// 02 and 04 (segment and linear base); 03 and 05 (start addresses) are ignored. The
// memory is cleared first; the highest written program address becomes the last word of
// the image. Throws std::runtime_error naming the line for a damaged file, a line longer
// than the longest record, a missing end record or data beyond the program memory, and
// std::system_error for a file that is not a regular file of at most kMaxInputFileSize.
void LoadHexImage(std::istream& in, TPgm& pgm);
void LoadHexImage(const std::filesystem::path& file, TPgm& pgm);

} // namespace zk
