#pragma once
#include <map>
#include <string>
#include <string_view>

namespace zk {

// Text in any Windows code page, single or double byte (RTF from other programs declares
// them by number), decoded by the C library's converters.
class TCodePageDecoder {
public:
    TCodePageDecoder() = default;
    TCodePageDecoder(const TCodePageDecoder&) = delete;
    TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;
    ~TCodePageDecoder();

    // Whether the code page is one the decoder knows.
    bool Knows(int codePage);

    // Bytes in CodePage (a known one) in Unicode. A byte that starts no character of the code
    // page stands for itself, as Windows reads it.
    std::u32string Decode(int codePage, std::string_view bytes);

private:
    void* Converter(int codePage);

    std::map<int, void*> converters_; // iconv_t, null for a code page the library lacks
};

} // namespace zk
