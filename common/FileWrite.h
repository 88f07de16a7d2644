#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace zk {

// Writes Bytes to a temporary file beside Target and renames it over Target, so that a
// failed write leaves the old file as it was and no temporary file behind. Throws
// std::filesystem::filesystem_error naming Target.
void WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes);

inline void WriteFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    WriteFileReplacing(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace zk
