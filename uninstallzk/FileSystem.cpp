#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zk {

namespace {

constexpr size_t kSmallFile = 1024;

TEntryKind KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return TEntryKind::Link;
    if (S_ISDIR(mode)) return TEntryKind::Folder;
    if (S_ISREG(mode)) return TEntryKind::File;
    return TEntryKind::Other;
}

} // namespace

std::optional<TEntry> TDiskFileSystem::Info(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    const auto slash = path.find_last_of('/');
    return TEntry{slash == std::string::npos ? path : path.substr(slash + 1), KindOf(st.st_mode),
                  static_cast<std::uint64_t>(st.st_dev)};
}

std::optional<std::vector<TEntry>> TDiskFileSystem::List(const std::string& folder) {
    // O_NOFOLLOW: a folder swapped for a link is not listed through it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<TEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back({entry->d_name, KindOf(st.st_mode), static_cast<std::uint64_t>(st.st_dev)});
    }
    ::closedir(dir);
    return entries;
}

bool TDiskFileSystem::DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool TDiskFileSystem::RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

std::optional<std::string> TDiskFileSystem::ReadSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kSmallFile) {
        std::string text(static_cast<size_t>(st.st_size), '\0');
        if (::read(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) bytes = std::move(text);
    }
    ::close(fd);
    return bytes;
}

} // namespace zk
