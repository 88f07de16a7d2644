#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace zk {

// The program folder of the suite: ZENTRIK_DATA_DIR, else <exe>/../share/zentrik,
// else the build tree's data/ (a build that was not installed).
std::filesystem::path DataDirectory();

// Finds a file by its bare name inside Folder without regard to case, a regular file before
// anything else of that name (a pipe, a folder), which its reader then refuses. Names with a
// path separator or "..", and names that do not exist, give nothing.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    const std::string& name);

// True when Name is a plain file name: not empty, no separators, not "." or "..".
bool IsBareFileName(const std::string& name);

} // namespace zk
