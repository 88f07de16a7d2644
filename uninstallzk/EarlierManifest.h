#pragma once
#include "FileSystem.h"
#include "common/Installation.h"

#include <string>
#include <vector>

namespace zk {

// The manifest an install writes in its marker, and why it keeps nothing of the earlier one.
struct TInstallManifest {
    TManifest Manifest;
    std::vector<std::string> Warnings;
};

// The manifest of an install (Installed) over the marker at the absolute path Marker: the
// entries of the earlier manifest whose paths were not installed again, then Installed's, and
// the larger count of folders above. The earlier manifest is read as the uninstaller reads it:
// one that it could not read, or a marker that is no regular file, contributes nothing.
TInstallManifest WithEarlierManifest(IFileSystem& fs, const std::string& marker, const TManifest& installed);

} // namespace zk
