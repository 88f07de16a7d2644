#pragma once
#include <cstddef>
#include <string>

namespace qorvik {

// The most read from an input file: no image for a board comes near it, and a device or
// an endless file is refused instead of read for ever.
constexpr size_t MaxInputFileSize = size_t{64} << 20;

// The whole of a regular file of at most MaxInputFileSize bytes. Errors: "File open
// error: " + name when it cannot be opened; "File read error: " + name when it cannot be
// read, followed by the reason when it is no regular file or larger than the limit.
std::string ReadInputFile(const std::string& fileName);

} // namespace qorvik
