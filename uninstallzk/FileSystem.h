#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk {

// What a path names, seen without following a symbolic link.
enum class TEntryKind { File, Folder, Link, Other };

struct TEntry {
    std::string Name;
    TEntryKind Kind = TEntryKind::File;
    std::uint64_t Device = 0;  // the file system it lies on
};

// The few file operations the uninstaller needs; tests put a recording fake in its place.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // The path itself (a link is not followed); nothing when it does not exist.
    virtual std::optional<TEntry> Info(const std::string& path) = 0;
    // The entries of a folder without "." and ".."; nothing when it cannot be listed or is a link.
    virtual std::optional<std::vector<TEntry>> List(const std::string& folder) = 0;
    // Removes a file or a link (never its target).
    virtual bool DeleteFile(const std::string& path) = 0;
    // Removes an empty folder.
    virtual bool RemoveFolder(const std::string& path) = 0;
    // A small regular file's bytes (at most 1024), nothing otherwise.
    virtual std::optional<std::string> ReadSmallFile(const std::string& path) = 0;
};

// The real disk.
class TDiskFileSystem final : public IFileSystem {
public:
    std::optional<TEntry> Info(const std::string& path) override;
    std::optional<std::vector<TEntry>> List(const std::string& folder) override;
    bool DeleteFile(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    std::optional<std::string> ReadSmallFile(const std::string& path) override;
};

} // namespace zk
