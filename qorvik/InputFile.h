#pragma once
#include <string>

namespace qorvik {

// The whole of a regular file of at most zk::kMaxInputFileSize bytes, read by the one input
// reader (so it joins the run). Errors: "File open error: " + name when it cannot be opened;
// "File read error: " + name when it cannot be read, followed by the reason when the reader
// refuses it (no regular file, larger than the limit).
std::string ReadInputFile(const std::string& fileName);

} // namespace qorvik
