#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zk {

// The file that makes a folder an installation of the suite: the version tag on its first
// line, then the manifest of what the installation made there.
inline constexpr char kInstallMarker[] = ".zentrik-installation";
// The uninstaller inside an installation; it goes last, so that a retry can run it.
inline constexpr char kUninstallerProgram[] = "bin/uninstallzk";

// One thing an installation made, as a path relative to the installation folder.
struct TManifestEntry {
    enum class TKind { File, Link, Folder };
    TKind Kind = TKind::File;
    std::string Path;
    // A file's SHA-256 when installed, 64 lowercase hex digits; empty in a manifest written
    // before digests were recorded.
    std::string Digest = {};
    bool operator==(const TManifestEntry&) const = default;
};

struct TManifest {
    std::string Tag;
    std::vector<TManifestEntry> Entries;
    // How many folders above the installation folder the installation made.
    int Above = 0;
    bool operator==(const TManifest&) const = default;
};

// The marker's text: "file P D" (D the digest, when known), "link P", "folder P" and "above N"
// lines after the tag.
std::string ManifestText(const TManifest& manifest);
// A marker holds a few thousand lines at most.
inline constexpr std::size_t kMaxManifest = 1 << 20;

// The one reader of markers. A CR before a line's end is dropped. Nothing when Text is larger
// than kMaxManifest or holds no entry, a line of another form, a control character, or a path
// that is not a plain relative one (absolute, empty, ".", "..").
std::optional<TManifest> ParseManifest(const std::string& text);

// The installation the program in ProgramFolder runs from: the folder above it, when its
// share/zentrik holds a readable marker with Tag. A build tree has no marker.
std::optional<std::filesystem::path> FindInstallation(const std::filesystem::path& programFolder,
                                                      const std::string& tag);

// Writes the marker with Manifest into Folder.
void WriteInstallMarker(const std::filesystem::path& folder, const TManifest& manifest);

} // namespace zk
