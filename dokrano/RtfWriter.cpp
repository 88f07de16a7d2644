#include "RtfWriter.h"

#include "common/CodePage.h"

#include <array>

namespace zk::dokrano {

namespace {

// The Windows-1251 byte of a character, or nothing.
std::optional<uint8_t> Cp1251Byte(char32_t c) {
    static const std::array<char32_t, 128> upper = [] {
        std::array<char32_t, 128> table{};
        for (int i = 0; i < 128; ++i) table[i] = CodePage::ToUnicode(static_cast<unsigned char>(0x80 + i));
        return table;
    }();
    if (c < 0x80) return static_cast<uint8_t>(c);
    for (int i = 0; i < 128; ++i)
        if (upper[i] == c && c != 0x98) return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
}

constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

void TRtfWriter::Delimit() {
    if (afterWord_) out_ += ' ';
    afterWord_ = false;
}

void TRtfWriter::GroupBegin() {
    out_ += '{';
    afterWord_ = false;
}

void TRtfWriter::GroupEnd() {
    out_ += '}';
    afterWord_ = false;
}

void TRtfWriter::Control(std::string_view word, std::optional<int32_t> param) {
    out_ += '\\';
    out_ += word;
    if (param) out_ += std::to_string(*param);
    afterWord_ = true;
}

void TRtfWriter::Raw(std::string_view rtf) {
    out_ += rtf;
    afterWord_ = false;
}

void TRtfWriter::Text(std::u32string_view text) {
    for (char32_t c : text) {
        if (c == '\t') {
            Control("tab");
            continue;
        }
        if (c == '\\' || c == '{' || c == '}') {
            afterWord_ = false;
            out_ += '\\';
            out_ += static_cast<char>(c);
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            Delimit();
            out_ += static_cast<char>(c);
            continue;
        }
        if (c < 0x20 || c == 0x7F) continue;
        if (const std::optional<uint8_t> byte = Cp1251Byte(c)) {
            out_ += "\\'";
            out_ += kHexDigits[*byte >> 4];
            out_ += kHexDigits[*byte & 15];
            afterWord_ = false;
            continue;
        }
        // UTF-16 units as signed 16-bit numbers, each with its '?' fallback.
        const auto unit = [&](char32_t u) {
            out_ += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(u))) + "\\'3f";
        };
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
        afterWord_ = false;
    }
}

void TRtfWriter::Hex(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 64 == 0) out_ += '\n';
        const auto byte = static_cast<uint8_t>(bytes[i]);
        out_ += kHexDigits[byte >> 4];
        out_ += kHexDigits[byte & 15];
    }
    afterWord_ = false;
}

} // namespace zk::dokrano
