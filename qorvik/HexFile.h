#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorvik {

// 64 KiB plus room for a 255-byte record that starts at 0xFFFF.
constexpr size_t HexImageSize = 66048;

// The longest record: a colon and 260 bytes of two digits.
constexpr size_t MaxHexLine = 521;

// The value of one hexadecimal digit, either case.
int HexDigit(char c);

// The text of a record after its colon, two digits a byte.
std::vector<uint8_t> HexLineToBytes(std::string_view text);

// Reads an Intel HEX file into an image that starts at address 0 and ends at the highest
// address written; gaps are 0xFF. A line longer than MaxHexLine is refused ("Line too
// long"). Errors name the line.
std::vector<uint8_t> ReadHexFile(const std::string& fileName);

} // namespace qorvik
