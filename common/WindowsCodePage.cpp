#include "WindowsCodePage.h"

#include <iconv.h>

namespace zk {

namespace {

// The C library's name of a Windows code page: most are "CP" and the number, these not.
std::string ConverterName(int codePage) {
    static const std::map<int, const char*> names = {
        {10000, "MACINTOSH"},   {10029, "MAC-CENTRALEUROPE"}, {20127, "US-ASCII"},   {20866, "KOI8-R"},
        {21866, "KOI8-U"},      {28591, "ISO-8859-1"},        {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"},
        {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},        {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},
        {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},        {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
        {51932, "EUC-JP"},      {51936, "EUC-CN"},            {51949, "EUC-KR"},     {54936, "GB18030"},
        {65001, "UTF-8"},
    };
    const auto found = names.find(codePage);
    return found == names.end() ? "CP" + std::to_string(codePage) : found->second;
}

} // namespace

TCodePageDecoder::~TCodePageDecoder() {
    for (const auto& [codePage, converter] : converters_)
        if (converter) iconv_close(static_cast<iconv_t>(converter));
}

void* TCodePageDecoder::Converter(int codePage) {
    const auto found = converters_.find(codePage);
    if (found != converters_.end()) return found->second;
    void* converter = nullptr;
    if (codePage > 0) {
        const iconv_t opened = iconv_open("UTF-32LE", ConverterName(codePage).c_str());
        if (opened != reinterpret_cast<iconv_t>(-1)) converter = opened;
    }
    converters_.emplace(codePage, converter);
    return converter;
}

bool TCodePageDecoder::Knows(int codePage) { return Converter(codePage) != nullptr; }

std::u32string TCodePageDecoder::Decode(int codePage, std::string_view bytes) {
    std::u32string text;
    const auto converter = static_cast<iconv_t>(Converter(codePage));
    if (!converter) {
        for (unsigned char c : bytes) text += c;
        return text;
    }
    std::string out(4 * bytes.size() + 16, '\0');
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* to = out.data();
        size_t outLeft = out.size();
        const bool refused = iconv(converter, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1) && inLeft > 0;
        // Some converters hold a character back for a combining mark that may follow.
        iconv(converter, nullptr, nullptr, &to, &outLeft);
        for (const char* at = out.data(); at + 4 <= to; at += 4) {
            char32_t c = 0;
            for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(at[i]);
            text += c;
        }
        if (refused) {
            text += static_cast<unsigned char>(*in);
            ++in;
            --inLeft;
        }
    }
    return text;
}

} // namespace zk
