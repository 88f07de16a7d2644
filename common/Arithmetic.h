#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zk {

// Number text in the display radixes and byte/bit helpers over constant mask tables.
// Everything here is a pure function of its arguments.
namespace Arithmetic {

namespace detail {
template <typename T, size_t N, typename F>
constexpr std::array<T, N> MakeTable(F entry) {
    std::array<T, N> table{};
    for (size_t i = 0; i < N; ++i) table[i] = static_cast<T>(entry(i));
    return table;
}
} // namespace detail

inline constexpr auto BitMasks = detail::MakeTable<uint32_t, 32>([](size_t i) { return uint64_t{1} << i; });
inline constexpr auto LowBitMasks = detail::MakeTable<uint32_t, 32>([](size_t i) { return (uint64_t{1} << (i + 1)) - 1; });
inline constexpr auto WidthMasks = detail::MakeTable<uint8_t, 9>([](size_t w) { return (1u << w) - 1; });
inline constexpr auto PowersOf256 = detail::MakeTable<uint64_t, 8>([](size_t k) { return uint64_t{1} << (8 * k); });
inline constexpr auto WordLowBitMasks = detail::MakeTable<uint16_t, 16>([](size_t i) { return (1u << (i + 1)) - 1; });
inline constexpr auto WordBitMasks = detail::MakeTable<uint16_t, 16>([](size_t i) { return 1u << i; });
inline constexpr auto ByteMasks = detail::MakeTable<uint64_t, 8>([](size_t k) { return uint64_t{0xFF} << (8 * k); });

// Radix codes shared by every window that shows a value; a code above RadixChar means hexadecimal.
inline constexpr uint8_t RadixBinary = 0;
inline constexpr uint8_t RadixOctal = 1;
inline constexpr uint8_t RadixDecimal = 2;
inline constexpr uint8_t RadixHex = 3;
inline constexpr uint8_t RadixChar = 4;

inline constexpr std::array<uint32_t, 5> RadixCodes = {2, 8, 10, 16, 256};
inline constexpr std::array<std::string_view, 5> RadixNames = {"Binary", "Octal", "Decimal", "Hexadecimal", "Char"};
inline constexpr std::string_view DigitChars = "0123456789ABCDEF";

// Byte K (0..7) of Value, K = 0 the least significant; 0 for K above 7.
uint8_t GetByte(uint64_t value, unsigned k);

// round(N / D) for D > 0, a half going to the even neighbour.
int64_t RoundHalfEven(int64_t n, int64_t d);

// True for 0 and for every power of two.
bool IsPowerOfTwo(uint64_t value);

// The low Count bits, most significant first, with a blank after every Group-th digit counted
// from bit 0 (so a Count that is a multiple of Group starts with a blank). Group 0: no blanks.
std::string BinaryText(uint8_t count, int group, uint64_t value);

// The low Count bits, bit 0 first, with "&" in front of the digit of bit Pos.
std::string BinaryTextMarked(uint8_t count, int pos, uint64_t value);

// Value/1000 with three decimals and blanks between thousands: 1234567 -> "1 234.567".
std::string FixedPointText(uint64_t value);

// Puts the low Width (0..8) bits of Value at bit Shift of B.
void SetBitField(uint8_t& b, uint32_t value, unsigned width, unsigned shift);

bool ByteBitTest(uint8_t value, unsigned bit);
bool BitTest(uint32_t value, unsigned bit);
void SetByteBit(uint8_t& b, bool state, unsigned bit);

// The digits Value needs in Radix when its largest value is Max: the smallest d with
// base^d > Max, at least one.
unsigned DigitCount(uint8_t radix, uint64_t max);

// Text of Value for a quantity whose largest value is Max. Binary, octal and hexadecimal show all
// digits, decimal no leading zeros; Signed treats the top half of 0..Max as negative and prefixes
// "+" or "-" (a zero shows "0"). RadixChar shows each byte as its character, the least
// significant first, a zero byte as a blank.
std::string ValueToText(uint8_t radix, bool isSigned, uint64_t max, uint64_t value);

// 1 when Value has an even number of set bits (the bit that makes the count odd), else 0.
uint8_t OddParityBit(uint8_t value);

// Little-endian bytes of Buffer as a 32-bit value; 0 for a null buffer or N < 1.
int32_t BytesToValue(const uint8_t* buffer, int n);

// Writes Value little-endian to N bytes of Buffer (two's complement, sign-extended past four).
void ValueToBytes(uint8_t* buffer, int n, int32_t value);

// The widest text a value field with this radix and Max shows: the sign and the digit count of
// ValueToText in wide digits ("0", "D" for hexadecimal, "W" for characters); "0" for Max 0.
std::string MaxValueSampleText(uint8_t radix, bool isSigned, uint64_t max);

// Pixel width of a text, as the window's font measures it.
using TextWidthFunction = std::function<int(const std::string&)>;

// Width a window gives its value fields: the measured width of MaxValueSampleText.
int MaxValueTextWidth(uint8_t radix, bool isSigned, const TextWidthFunction& textWidth, uint64_t max);

} // namespace Arithmetic
} // namespace zk
