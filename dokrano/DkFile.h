#pragma once
#include "DocumentItem.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zk::dokrano {

// A .dk file that does not parse: the byte offset where reading failed, and why.
class EDkFormat : public std::runtime_error {
public:
    EDkFormat(size_t offset, const std::string& what);
    size_t Offset() const { return offset_; }

private:
    size_t offset_;
};

// The document stream: a signed 32-bit root count, then each item depth first as a
// record size, the record, the body, the title RTF and the children. A stream is valid
// exactly when the whole tree parses; bytes after the last item are ignored.
std::string SaveToStream(const TDocumentTree& tree);
TDocumentTree LoadFromStream(std::string_view bytes); // throws EDkFormat

// Replaces the file as a whole (the one a link at Path leads to, and the link stays): when
// writing fails the old file stays. Throws
// std::filesystem::filesystem_error.
void SaveToFile(const TDocumentTree& tree, const std::filesystem::path& path);
// Reads a regular file of at most kMaxInputFileSize bytes. Throws EDkFormat, or
// std::system_error (naming the file) when it cannot be read or is no such file.
TDocumentTree LoadFromFile(const std::filesystem::path& path);

} // namespace zk::dokrano
