#pragma once
#include "FileSystem.h"
#include "Strs.h"

#include <string>
#include <vector>

namespace zk {

// Folder lexically normal, without a trailing separator.
std::string NormalFolder(const std::string& folder);

// Folders no uninstall may delete or remove: "/", the user's home and every folder above it,
// and /usr, /usr/local and /opt themselves.
bool IsRefusedFolder(const std::string& folder, const std::string& home);

// Whether Folder may be deleted as the installation of version Tag: it must be an absolute
// path to a real folder (not a link), not a refused one, holding the install marker with Tag
// (in itself or in its share/zentrik).
struct TInstallationCheck {
    std::string Refusal;  // why not; empty when it may
    std::string Marker;   // the marker's path
};
TInstallationCheck CheckInstallation(IFileSystem& fs, const std::string& folder, const std::string& home,
                                     const std::string& tag);

// Deletes Folder with its files and subfolders, best effort: subfolders are walked from the
// last found to the first, each folder is removed as soon as it is empty, and the folder that
// contains Folder goes too when it is left empty and is not refused. Links are removed, never
// followed; folders on another file system are left alone. A file named Keep stays without
// counting as a failure. Returns what could not be deleted.
std::vector<std::string> DeleteFolderTree(IFileSystem& fs, TStringLists& stack, const std::string& folder,
                                          const std::string& home, const std::string& keep = {});

} // namespace zk
