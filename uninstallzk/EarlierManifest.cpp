#include "EarlierManifest.h"

#include "FolderTree.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

namespace zk {

namespace {

constexpr char kNotAFile[] = ": the earlier installation's marker is not a file: it is replaced, its entries are not kept";
constexpr char kUnexamined[] = ": the earlier installation's marker cannot be examined: its entries are not kept";
constexpr char kUnreadable[] =
    ": the earlier installation's manifest cannot be read by the uninstaller: its entries are not kept";
constexpr char kTooLarge[] =
    ": the earlier installation's manifest with this one's would be too large for the uninstaller: its entries are not kept";

} // namespace

TInstallManifest WithEarlierManifest(IFileSystem& fs, const std::string& marker, const TManifest& installed) {
    TInstallManifest result{{installed.Tag, {}, installed.Above}, {}};
    const std::filesystem::path path(marker);
    const auto folder = fs.OpenFolder(path.parent_path().string());
    const std::string name = path.filename().string();
    const TEntryKind kind = folder ? folder->Info(name).Kind : TEntryKind::Unknown;
    std::vector<TManifestEntry> entries;
    if (kind == TEntryKind::Unknown) {
        result.Warnings.push_back(marker + kUnexamined);
    } else if (kind != TEntryKind::Missing && kind != TEntryKind::File) {
        result.Warnings.push_back(marker + kNotAFile);
    } else if (kind == TEntryKind::File) {
        if (const auto earlier = ReadMarker(*folder, name)) {
            entries = earlier->Entries;
            result.Manifest.Above = std::max(result.Manifest.Above, earlier->Above);
        } else {
            result.Warnings.push_back(marker + kUnreadable);
        }
    }
    // An earlier entry of a path installed again gives way to the new one and its digest.
    std::set<std::string> paths;
    for (const TManifestEntry& entry : installed.Entries) paths.insert(entry.Path);
    std::erase_if(entries, [&](const TManifestEntry& entry) { return paths.contains(entry.Path); });
    entries.insert(entries.end(), installed.Entries.begin(), installed.Entries.end());
    std::set<std::tuple<TManifestEntry::TKind, std::string, std::string>> listed;
    for (const TManifestEntry& entry : entries)
        if (listed.emplace(entry.Kind, entry.Path, entry.Digest).second) result.Manifest.Entries.push_back(entry);
    if (ManifestText(result.Manifest).size() > kMaxManifest) {
        result.Manifest = installed;
        result.Warnings.push_back(marker + kTooLarge);
    }
    return result;
}

} // namespace zk
