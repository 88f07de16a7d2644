#include "FileSystem.h"

#include "Sha256.h"

#include "common/FileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zk {

namespace {

TEntryKind KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return TEntryKind::Link;
    if (S_ISDIR(mode)) return TEntryKind::Folder;
    if (S_ISREG(mode)) return TEntryKind::File;
    return TEntryKind::Other;
}

// statx tells the mount as well as the device: a bind mount of the same disk has its own mount.
TEntry Examine(int at, const char* name, int flags) {
    struct statx st {};
    if (::statx(at, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &st) != 0)
        return {errno == ENOENT ? TEntryKind::Missing : TEntryKind::Unknown, 0, 0};
    return {KindOf(st.stx_mode), ::makedev(st.stx_dev_major, st.stx_dev_minor),
            (st.stx_mask & STATX_MNT_ID) ? st.stx_mnt_id : 0};
}

class TDiskFolder final : public IFolder {
public:
    TDiskFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~TDiskFolder() override { ::close(fd_); }
    TDiskFolder(const TDiskFolder&) = delete;
    TDiskFolder& operator=(const TDiskFolder&) = delete;

    TEntry Self() override { return Examine(fd_, "", AT_EMPTY_PATH); }
    TEntry Info(const std::string& name) override { return Examine(fd_, name.c_str(), 0); }
    std::unique_ptr<IFolder> Open(const std::string& name) override {
        const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<TDiskFolder>(fd, path_ + '/' + name);
    }
    bool Delete(const std::string& name) override { return ::unlinkat(fd_, name.c_str(), 0) == 0; }
    TRemoval RemoveFolder(const std::string& name) override {
        if (::unlinkat(fd_, name.c_str(), AT_REMOVEDIR) == 0) return TRemoval::Removed;
        return errno == ENOTEMPTY || errno == EEXIST ? TRemoval::NotEmpty : TRemoval::Failed;
    }
    std::optional<std::string> Read(const std::string& name, size_t limit) override {
        const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::nullopt;
        struct stat st {};
        std::optional<std::string> bytes;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= limit) {
            std::string text(static_cast<size_t>(st.st_size), '\0');
            if (::read(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) bytes = std::move(text);
        }
        ::close(fd);
        return bytes;
    }
    std::optional<std::string> Digest(const std::string& name) override {
        TSha256 sha;
        const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::nullopt;
        struct stat st {};
        std::optional<std::string> digest;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            char buffer[1 << 16];
            ssize_t count;
            while ((count = ::read(fd, buffer, sizeof buffer)) > 0) sha.Add({buffer, static_cast<size_t>(count)});
            if (count == 0) digest = sha.Hex();
        }
        ::close(fd);
        return digest;
    }
    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return names;
        DIR* folder = ::fdopendir(fd);
        if (!folder) {
            ::close(fd);
            return names;
        }
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(folder);
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Replace(const std::string& name, const std::string& content) override {
        try {
            WriteFileReplacing(path_ + '/' + name, content);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    int fd_;
    std::string path_;
};

} // namespace

bool OnSameMount(const TEntry& a, const TEntry& b) {
    return a.Device == b.Device && (a.MountId == 0 || b.MountId == 0 || a.MountId == b.MountId);
}

std::optional<std::string> TDiskFileSystem::Resolve(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        if (errno == ENOENT) return std::string();
        return std::nullopt;
    }
    std::string text(resolved);
    std::free(resolved);
    return text;
}

std::unique_ptr<IFolder> TDiskFileSystem::OpenFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<TDiskFolder>(fd, path);
}

} // namespace zk
