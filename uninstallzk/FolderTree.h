#pragma once
#include "FileSystem.h"
#include "common/Installation.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zk {

// Folders no uninstall may work in: "/", /usr, /opt, the user's home and every folder above
// it. Both paths are resolved ones.
bool IsRefusedFolder(const std::string& folder, const std::string& home);
// Whether an installation into Prefix, there or not yet, could not be uninstalled: the folder
// it is once the links of the disk are followed is refused, Home followed alike.
bool IsRefusedPrefix(const std::string& prefix, const std::string& home);

// The manifest of the marker Name in Folder; nothing when it is no regular file or cannot be read.
std::optional<TManifest> ReadMarker(IFolder& folder, const std::string& name);

// An installation folder found with its marker and manifest.
struct TInstallation {
    std::string Folder;  // resolved
    std::string Marker;  // the marker's path relative to Folder
    TManifest Manifest;
};

struct TInstallationCheck {
    bool Gone = false;     // the folder does not exist (any more)
    std::string Refusal;   // why it may not be removed; empty when it may
    TInstallation Installation;
};

// Whether Folder may be removed as the installation of version Tag: an absolute path that,
// resolved, is not refused (compared with the resolved Home) and names a real folder holding
// the marker with Tag and a readable manifest (in itself or in its share/zentrik).
TInstallationCheck CheckInstallation(IFileSystem& fs, const std::string& folder, const std::string& home,
                                     const std::string& tag);

// What a removal leaves. Remains: of the installation itself, each with why when it was not a
// failure to delete; while there are any, the uninstaller and the marker stay for a retry.
// Kept: what the installation did not make, found in the folders it made.
struct TRemovalResult {
    std::vector<std::string> Remains, Kept;
};

// Deletes what the manifest lists and is still what was installed (a regular file with the
// installed digest where a file was, a link where a link was), the uninstaller and then the
// marker last; then the listed folders once empty, deepest first, the installation folder
// itself once empty, and the folders above it that the installation made. Nothing is reached
// through a link or across a mount point. Before: what remains already of the installation
// outside it (the user's copy of its registration), which the result begins with. Last: the
// entries a retry needs besides the uninstaller, kept with it while anything remains.
TRemovalResult RemoveInstallation(IFileSystem& fs, const TInstallation& installation, const std::string& home,
                                  const TRemovalResult& before = {}, const std::set<std::string>& last = {});

} // namespace zk
