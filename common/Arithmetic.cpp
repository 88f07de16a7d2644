#include "Arithmetic.h"

#include <algorithm>
#include <bit>

namespace zk::Arithmetic {

namespace {

uint8_t NormalRadix(uint8_t radix) {
    return radix > RadixChar ? RadixHex : radix;
}

} // namespace

uint8_t GetByte(uint64_t value, unsigned k) {
    if (k >= ByteMasks.size()) return 0;
    return static_cast<uint8_t>((value & ByteMasks[k]) / PowersOf256[k]);
}

int64_t RoundHalfEven(int64_t n, int64_t d) {
    int64_t q = n / d, r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && q % 2 != 0)) ++q;
    return q;
}

bool IsPowerOfTwo(uint64_t value) {
    return (value & (value - 1)) == 0;
}

std::string BinaryText(uint8_t count, int group, uint64_t value) {
    const size_t blanks = group > 0 ? count / group : 0;
    std::string text(count + blanks, ' ');
    size_t pos = text.size();
    for (unsigned bit = 0; bit < count; ++bit) {
        text[--pos] = bit < 64 && ((value >> bit) & 1) ? '1' : '0';
        if (group > 0 && (bit + 1) % group == 0) text[--pos] = ' ';
    }
    return text;
}

std::string BinaryTextMarked(uint8_t count, int pos, uint64_t value) {
    std::string text;
    text.reserve(count + 1);
    for (int bit = 0; bit < count; ++bit) {
        if (bit == pos) text += '&';
        text += bit < 64 && ((value >> bit) & 1) ? '1' : '0';
    }
    return text;
}

std::string FixedPointText(uint64_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    const size_t length = digits.size();
    std::string text(length + length / 3, ' ');
    size_t pos = text.size();
    size_t placed = 0;
    for (auto it = digits.rbegin(); it != digits.rend() && pos > 0; ++it) {
        text[--pos] = *it;
        ++placed;
        if (pos > 0 && placed % 3 == 0) text[--pos] = placed == 3 ? '.' : ' ';
    }
    return text;
}

void SetBitField(uint8_t& b, uint32_t value, unsigned width, unsigned shift) {
    if (shift > 7) return;
    const uint32_t mask = WidthMasks[std::min(width, 8u)];
    b = static_cast<uint8_t>((b & ~(mask << shift)) | ((value & mask) << shift));
}

bool ByteBitTest(uint8_t value, unsigned bit) {
    return bit < 8 && (value & BitMasks[bit]) != 0;
}

bool BitTest(uint32_t value, unsigned bit) {
    return bit < BitMasks.size() && (value & BitMasks[bit]) != 0;
}

void SetByteBit(uint8_t& b, bool state, unsigned bit) {
    if (bit > 7) return;
    if (state)
        b = static_cast<uint8_t>(b | BitMasks[bit]);
    else
        b = static_cast<uint8_t>(b & ~BitMasks[bit]);
}

unsigned DigitCount(uint8_t radix, uint64_t max) {
    const uint64_t base = RadixCodes[NormalRadix(radix)];
    // base^d > max, counted without letting base^d overflow.
    unsigned digits = 1;
    for (uint64_t power = base; power <= max; ++digits) {
        if (power > max / base) return digits + 1;
        power *= base;
    }
    return digits;
}

std::string ValueToText(uint8_t radix, bool isSigned, uint64_t max, uint64_t value) {
    radix = NormalRadix(radix);
    std::string text;
    if (isSigned) {
        const uint64_t half = max / 2 + (max & 1);  // (Max + 1) / 2 without overflow
        if (value & half) {
            value = max - value + 1;
            text = "-";
        } else {
            text = "+";
        }
    }
    const unsigned digits = DigitCount(radix, max);
    const uint64_t base = RadixCodes[radix];
    if (radix == RadixChar) {
        for (unsigned i = 0; i < digits; ++i) {
            const char c = static_cast<char>(value & 0xFF);
            text += c == '\0' ? ' ' : c;
            value >>= 8;
        }
        return text;
    }
    // Only the low digits that Max allows: a value beyond Max never indexes past DigitChars.
    std::string number(digits, '0');
    for (unsigned i = digits; i-- > 0;) {
        number[i] = DigitChars[value % base];
        value /= base;
    }
    if (radix == RadixDecimal) number.erase(0, number.find_first_not_of('0'));
    if (number.empty()) {
        if (text.empty())
            text = "0";
        else
            text.back() = '0';
    }
    return text + number;
}

uint8_t OddParityBit(uint8_t value) {
    return std::popcount(value) % 2 == 0 ? 1 : 0;
}

int32_t BytesToValue(const uint8_t* buffer, int n) {
    if (!buffer || n < 1) return 0;
    uint32_t value = 0;
    for (int i = 0; i < std::min(n, 4); ++i) value |= uint32_t{buffer[i]} << (8 * i);
    return static_cast<int32_t>(value);
}

void ValueToBytes(uint8_t* buffer, int n, int32_t value) {
    if (!buffer) return;
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < n; ++i)
        buffer[i] = i < 4 ? static_cast<uint8_t>(bits >> (8 * i)) : (value < 0 ? 0xFF : 0x00);
}

std::string MaxValueSampleText(uint8_t radix, bool isSigned, uint64_t max) {
    if (max == 0) return "0";
    radix = NormalRadix(radix);
    const char wide = radix == RadixHex ? 'D' : radix == RadixChar ? 'W' : '0';
    return std::string(isSigned ? "+" : "") + std::string(DigitCount(radix, max), wide);
}

int MaxValueTextWidth(uint8_t radix, bool isSigned, const TextWidthFunction& textWidth, uint64_t max) {
    return textWidth(MaxValueSampleText(radix, isSigned, max));
}

} // namespace zk::Arithmetic
