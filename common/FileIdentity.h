#pragma once
#include <filesystem>

namespace zk {

// True when both paths lead to one existing file, however they are spelt (links and
// relative paths included).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The same, or for files not made yet, the same place once the links of their folders are
// followed: where two writes would land on one file.
bool IsSameTarget(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace zk
