#pragma once

namespace zk {

// Windows-1252, the Western code page that RTF from other programs often declares.
namespace CodePage1252 {

// The Unicode code point of one 8-bit character; the five unassigned bytes map to themselves.
char32_t ToUnicode(unsigned char c);

} // namespace CodePage1252
} // namespace zk
