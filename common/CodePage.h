#pragma once
#include <string>
#include <string_view>

namespace zk {

// Windows-1251, the 8-bit code page of every text in page files, chip files and
// message tables. Windows convert at their edge; the core keeps the 8-bit bytes.
namespace CodePage {

// 8-bit text to UTF-8.
std::string ToUtf8(const std::string& cp1251);

// UTF-8 to 8-bit text; a character the code page lacks becomes '?'.
std::string FromUtf8(const std::string& utf8);

// Whether Text is UTF-8 as Qt decodes it without a replacement character: no overlong form,
// no surrogate, nothing past U+10FFFF, no sequence cut short.
bool IsUtf8(std::string_view text);

// The Unicode code point of one 8-bit character.
char32_t ToUnicode(unsigned char c);

} // namespace CodePage
} // namespace zk
