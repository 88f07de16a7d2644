#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace zk {

// The file that makes a folder an installation of the suite; it holds the version tag.
inline constexpr char kInstallMarker[] = ".zentrik-installation";

// The installation the program in ProgramFolder runs from: the folder above it, when its
// share/zentrik holds the marker with Tag. A build tree has no marker.
std::optional<std::filesystem::path> FindInstallation(const std::filesystem::path& programFolder,
                                                      const std::string& tag);

// Writes the marker with Tag into Folder.
void WriteInstallMarker(const std::filesystem::path& folder, const std::string& tag);

} // namespace zk
