#include "FolderTree.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace zk {

namespace {

constexpr char kChanged[] = ": changed since installation, kept";
constexpr char kUnexamined[] = ": cannot be examined";
constexpr char kMountPoint[] = ": a mount point, left alone";
constexpr char kNotMade[] = ": not made by the installation, kept";

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(path)) parts.push_back(part.string());
    return parts;
}

std::string Parent(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The system's own shared folders stay even when empty.
bool IsKeptFolder(const std::string& folder, const std::string& home) {
    return folder == "/usr/local" || IsRefusedFolder(folder, home);
}

// One removal of an installation: every path is reached from the installation folder's
// handle one folder at a time.
class TRemover {
public:
    TRemover(IFolder& root, const TInstallation& installation)
        : root_(root), folder_(installation.Folder), mount_(root.Self()) {
        listed_.insert(installation.Marker);
        for (const TManifestEntry& entry : installation.Manifest.Entries) listed_.insert(entry.Path);
    }

    TRemovalResult Result;

    // A changed folder stands in the way of every entry below it: it is named once.
    void Remain(const std::string& text) {
        auto& remains = Result.Remains;
        if (std::find(remains.begin(), remains.end(), text) == remains.end()) remains.push_back(text);
    }

    void DeleteEntry(const TManifestEntry& entry) {
        std::unique_ptr<IFolder> holder;
        const TEntryKind installed = entry.Kind == TManifestEntry::TKind::Link ? TEntryKind::Link : TEntryKind::File;
        IFolder* parent = ReachUnchanged(entry.Path, installed, holder);
        if (parent && HasInstalledContent(*parent, entry) && !parent->Delete(Name(entry.Path)))
            Remain(Full(entry.Path));
    }

    void RemoveFolder(const std::string& path) {
        std::unique_ptr<IFolder> holder;
        IFolder* parent = ReachUnchanged(path, TEntryKind::Folder, holder);
        if (!parent) return;
        const IFolder::TRemoval removal = parent->RemoveFolder(Name(path));
        if (removal == IFolder::TRemoval::Failed) Remain(Full(path));
        if (removal == IFolder::TRemoval::NotEmpty) NameWhatIsNotListed(*parent, path);
    }

private:
    std::string Full(const std::string& path) const { return folder_ + '/' + path; }

    // A file the user edited is theirs. A manifest written before digests tells only the kind.
    bool HasInstalledContent(IFolder& parent, const TManifestEntry& entry) {
        if (entry.Digest.empty()) return true;
        const auto digest = parent.Digest(Name(entry.Path));
        if (!digest)
            Remain(Full(entry.Path) + kUnexamined);
        else if (*digest != entry.Digest)
            Remain(Full(entry.Path) + kChanged);
        return digest == entry.Digest;
    }

    // A listed entry that keeps the folder is named already (or is a folder holding what is);
    // the others are the user's.
    void NameWhatIsNotListed(IFolder& parent, const std::string& path) {
        const auto folder = parent.Open(Name(path));
        if (!folder) return;
        for (const std::string& name : folder->Names())
            if (!listed_.contains(path + '/' + name)) Result.Kept.push_back(Full(path + '/' + name) + kNotMade);
    }

    // The folder holding Path when Path is still of the installed Kind on the installation's
    // mount; otherwise nothing, and Path named among the remains unless it is gone.
    IFolder* ReachUnchanged(const std::string& path, TEntryKind kind, std::unique_ptr<IFolder>& holder) {
        IFolder* parent = Reach(Parent(path), holder);
        if (!parent) return nullptr;
        const TEntry info = parent->Info(Name(path));
        if (info.Kind == TEntryKind::Missing) return nullptr;
        if (info.Kind == TEntryKind::Unknown) {
            Remain(Full(path) + kUnexamined);
        } else if (info.Kind != kind) {
            Remain(Full(path) + kChanged);
        } else if (!OnSameMount(mount_, info)) {
            Report(path);
        } else {
            return parent;
        }
        return nullptr;
    }

    void Report(const std::string& mountPoint) { Remain(Full(mountPoint) + kMountPoint); }

    // The folder at Path inside the installation (held open by Holder), or nothing: gone,
    // changed or on another mount (then named among the remains).
    IFolder* Reach(const std::string& path, std::unique_ptr<IFolder>& holder) {
        IFolder* at = &root_;
        std::string reached;
        for (const std::string& part : Components(path)) {
            reached += (reached.empty() ? "" : "/") + part;
            const TEntry info = at->Info(part);
            if (info.Kind == TEntryKind::Missing) return nullptr;
            if (info.Kind != TEntryKind::Folder) {
                Remain(Full(reached) + (info.Kind == TEntryKind::Unknown ? kUnexamined : kChanged));
                return nullptr;
            }
            auto next = at->Open(part);
            if (!next) {
                // Swapped for a link or another thing since it was examined.
                Remain(Full(reached) + kChanged);
                return nullptr;
            }
            if (!OnSameMount(mount_, info) || !OnSameMount(mount_, next->Self())) {
                Report(reached);
                return nullptr;
            }
            holder = std::move(next);
            at = holder.get();
        }
        return at;
    }

    IFolder& root_;
    std::string folder_;
    TEntry mount_;
    std::set<std::string> listed_;
};

// Removes the empty folder Path; false when it stays.
bool RemoveEmptyFolder(IFileSystem& fs, const std::string& path, const std::string& home) {
    if (IsKeptFolder(path, home)) return false;
    const auto parent = fs.OpenFolder(Parent(path));
    return parent && parent->Info(Name(path)).Kind == TEntryKind::Folder &&
           parent->RemoveFolder(Name(path)) == IFolder::TRemoval::Removed;
}

// The home folder compared as a resolved path; as written when it cannot be resolved.
std::string ResolvedHome(IFileSystem& fs, const std::string& home) {
    const auto resolved = fs.Resolve(home);
    return resolved && !resolved->empty() ? *resolved : home;
}

size_t Depth(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '/')); }

} // namespace

bool IsRefusedFolder(const std::string& folder, const std::string& home) {
    if (folder.empty() || folder == "/" || folder == "/usr" || folder == "/opt") return true;
    return !home.empty() && (home == folder || home.starts_with(folder + '/'));
}

bool IsRefusedPrefix(const std::string& prefix, const std::string& home) {
    const auto resolved = [](const std::string& path) {
        std::error_code error;
        std::string text = std::filesystem::weakly_canonical(path, error).string();
        if (error) text = std::filesystem::path(path).lexically_normal().string();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return text;
    };
    return IsRefusedFolder(resolved(prefix), home.empty() ? home : resolved(home));
}

std::optional<TManifest> ReadMarker(IFolder& folder, const std::string& name) {
    const auto text = folder.Read(name, kMaxManifest);
    return text ? ParseManifest(*text) : std::nullopt;
}

TInstallationCheck CheckInstallation(IFileSystem& fs, const std::string& folder, const std::string& home,
                                     const std::string& tag) {
    if (!std::filesystem::path(folder).is_absolute()) return {false, "not an absolute path", {}};
    const auto resolved = fs.Resolve(folder);
    if (!resolved) return {false, "cannot be resolved", {}};
    if (resolved->empty()) return {true, {}, {}};
    if (IsRefusedFolder(*resolved, ResolvedHome(fs, home))) return {false, "a protected folder", {}};
    const auto root = fs.OpenFolder(*resolved);
    if (!root) return {false, "not a folder", {}};
    for (const std::string place : {"", "share/zentrik"}) {
        std::unique_ptr<IFolder> inner;
        IFolder* at = root.get();
        for (const std::string& part : Components(place)) {
            inner = at->Open(part);
            at = inner.get();
            if (!at) break;
        }
        if (!at || at->Info(kInstallMarker).Kind == TEntryKind::Missing) continue;
        const auto manifest = ReadMarker(*at, kInstallMarker);
        if (!manifest) return {false, "its installation manifest cannot be read", {}};
        if (manifest->Tag != tag) continue;
        return {false, {}, {*resolved, place.empty() ? kInstallMarker : place + '/' + kInstallMarker, *manifest}};
    }
    return {false, "no installation marker of " + tag, {}};
}

TRemovalResult RemoveInstallation(IFileSystem& fs, const TInstallation& installation, const std::string& home,
                                  const TRemovalResult& before, const std::set<std::string>& last) {
    const auto root = fs.OpenFolder(installation.Folder);
    if (!root) {
        TRemovalResult result = before;
        result.Remains.push_back(installation.Folder + ": not a folder");
        return result;
    }
    TRemover removal(*root, installation);
    removal.Result = before;
    std::vector<TManifestEntry> files, folders;
    for (const TManifestEntry& entry : installation.Manifest.Entries)
        (entry.Kind == TManifestEntry::TKind::Folder ? folders : files).push_back(entry);
    // The uninstaller and the marker go last: while anything remains, a retry can run and finds it.
    const auto retry = std::stable_partition(files.begin(), files.end(), [&](const TManifestEntry& entry) {
        return entry.Path != kUninstallerProgram && !last.contains(entry.Path);
    });
    for (auto entry = files.begin(); entry != retry; ++entry) removal.DeleteEntry(*entry);
    if (removal.Result.Remains.empty()) {
        for (auto entry = retry; entry != files.end(); ++entry) removal.DeleteEntry(*entry);
        if (removal.Result.Remains.empty()) removal.DeleteEntry({TManifestEntry::TKind::File, installation.Marker});
    }
    std::stable_sort(folders.begin(), folders.end(),
                     [](const TManifestEntry& a, const TManifestEntry& b) { return Depth(a.Path) > Depth(b.Path); });
    for (const TManifestEntry& entry : folders) removal.RemoveFolder(entry.Path);
    if (removal.Result.Remains.empty()) {
        std::string folder = installation.Folder;
        const std::string user = ResolvedHome(fs, home);
        for (int above = 0; above <= installation.Manifest.Above && RemoveEmptyFolder(fs, folder, user); ++above)
            folder = Parent(folder);
    }
    return removal.Result;
}

} // namespace zk
