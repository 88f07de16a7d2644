#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zk {

// What a name stands for, seen without following a symbolic link. Unknown: it could not be
// examined.
enum class TEntryKind { Missing, File, Folder, Link, Other, Unknown };

struct TEntry {
    TEntryKind Kind = TEntryKind::Missing;
    std::uint64_t Device = 0;   // the file system it lies on
    std::uint64_t MountId = 0;  // the mount it lies on; 0 when the system does not tell
};

// Whether B lies on the mount A lies on.
bool OnSameMount(const TEntry& a, const TEntry& b);

// An open folder: every operation names an entry directly inside it, so nothing is reached
// through a path that someone could change while the uninstaller works.
class IFolder {
public:
    enum class TRemoval { Removed, NotEmpty, Failed };
    virtual ~IFolder() = default;
    // The folder itself.
    virtual TEntry Self() = 0;
    virtual TEntry Info(const std::string& name) = 0;
    // The subfolder Name; nothing when it is no folder (a link included) or cannot be opened.
    virtual std::unique_ptr<IFolder> Open(const std::string& name) = 0;
    // Removes a file or a link (never its target).
    virtual bool Delete(const std::string& name) = 0;
    // Removes an empty subfolder.
    virtual TRemoval RemoveFolder(const std::string& name) = 0;
    // A regular file of at most Limit bytes; nothing otherwise.
    virtual std::optional<std::string> Read(const std::string& name, size_t limit) = 0;
    // The SHA-256 of the regular file Name, 64 lowercase hex digits; nothing when it cannot be read.
    virtual std::optional<std::string> Digest(const std::string& name) = 0;
    // The names of the entries inside, without "." and "..", sorted.
    virtual std::vector<std::string> Names() = 0;
    // Replaces the file Name with Content; false when that failed.
    virtual bool Replace(const std::string& name, const std::string& content) = 0;
};

// The file operations the uninstaller needs; tests put a fake in its place.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // The absolute path with every link resolved: empty when it does not exist, nothing when
    // it cannot be resolved (a folder on the way that cannot be searched).
    virtual std::optional<std::string> Resolve(const std::string& path) = 0;
    // The folder at an absolute path, which itself is not followed when it is a link.
    virtual std::unique_ptr<IFolder> OpenFolder(const std::string& path) = 0;
};

// The real disk.
class TDiskFileSystem final : public IFileSystem {
public:
    std::optional<std::string> Resolve(const std::string& path) override;
    std::unique_ptr<IFolder> OpenFolder(const std::string& path) override;
};

} // namespace zk
