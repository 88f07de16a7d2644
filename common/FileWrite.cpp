#include "FileWrite.h"

#include "FileIdentity.h"
#include "FileRead.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zk {

namespace fs = std::filesystem;

namespace {

// Leaves room for the suffix within the 255 bytes a name may have.
constexpr std::size_t kMaxNameStart = 200;
constexpr int kNameAttempts = 100;
constexpr int kMaxLinks = 40;  // as the system follows
constexpr const char* kAccessList = "system.posix_acl_access";

std::atomic<bool> fifoWait{true};

// "<target's name>.XXXXXX.tmp~", six random letters or digits.
fs::path TemporaryName(const fs::path& target) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = target.filename().string();
    if (name.size() > kMaxNameStart) {
        std::size_t cut = kMaxNameStart;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 letters
        name.resize(cut);
    }
    name += '.';
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    for (int i = 0; i < 6; ++i) name += letters[pick(random)];
    name += ".tmp~";
    return target.parent_path() / name;
}

// Every name along Target's links, Target first, ending at the first that is no link, there
// or not.
std::vector<fs::path> LinkChain(const fs::path& target) {
    std::vector<fs::path> chain{target};
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        const fs::path& place = chain.back();
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(place, error))) return chain;
        const fs::path next = fs::read_symlink(place, error);
        if (error) throw fs::filesystem_error("cannot write the file", target, error);
        chain.push_back(next.is_absolute() ? next : place.parent_path() / next);
    }
    throw fs::filesystem_error("cannot write the file", target, std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// The descriptor of this process that Target's links name (/dev/stdout, /dev/fd/2), open or
// not: the system's link there leads to what the descriptor is open on, a file the standard
// output was sent to included, which no new file may replace.
std::optional<int> OwnDescriptor(const fs::path& target) {
    const fs::path descriptors = fs::path("/proc") / std::to_string(::getpid()) / "fd";
    for (const fs::path& place : LinkChain(target)) {
        std::error_code error;
        const fs::path folder = fs::canonical(place.parent_path().empty() ? fs::path(".") : place.parent_path(), error);
        if (error || folder != descriptors) continue;
        const std::string name = place.filename().string();
        int descriptor = -1;
        const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
        if (failure == std::errc() && end == name.data() + name.size()) return descriptor;
    }
    return std::nullopt;
}

// An access list as the system stores it (a version word, then entries of a tag, the rights
// and an id, little-endian) with the owner's rights of Mode and the owning group's and
// others' rights less Lacking. The users and groups it names and its mask keep theirs: what
// each of them may do stays, and only the mode's own classes follow the rule.
std::string AccessListWithin(std::string list, mode_t mode, mode_t lacking) {
    constexpr std::size_t kHeader = 4, kEntry = 8;
    constexpr unsigned kOwnerTag = 0x01, kGroupTag = 0x04, kOthersTag = 0x20;
    for (std::size_t at = kHeader; at + kEntry <= list.size(); at += kEntry) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(list[at + i])); };
        const unsigned tag = byte(0) | byte(1) << 8;
        unsigned rights = byte(2) | byte(3) << 8;
        if (tag == kOwnerTag) rights = mode >> 6 & 7;
        else if (tag == kGroupTag) rights &= ~(lacking >> 3) & 7;
        else if (tag == kOthersTag) rights = mode & ~lacking & 7;
        list[at + 2] = static_cast<char>(rights & 0xFF);
        list[at + 3] = static_cast<char>(rights >> 8);
    }
    return list;
}

// Writes the whole of Bytes to Fd.
std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return std::error_code(written < 0 ? errno : EIO, std::generic_category());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// While it lives, a FIFO whose reader has gone gives the thread EPIPE, not SIGPIPE's end of
// the process; a signal it caused is taken back, one that was waiting before stays.
class TNoPipeSignal {
public:
    TNoPipeSignal() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        waiting_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    TNoPipeSignal(const TNoPipeSignal&) = delete;
    TNoPipeSignal& operator=(const TNoPipeSignal&) = delete;
    ~TNoPipeSignal() {
        const timespec now{};
        if (!waiting_)
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool waiting_ = false;
};

// The rename over a file needs only its folder's permission: the file's own is asked here.
std::error_code WriteRefusal(const std::filesystem::path& file) {
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return {errno, std::generic_category()};
    return {};
}

} // namespace

std::error_code ReplaceRefusal(const std::filesystem::path& target) {
    struct stat there {};
    if (::stat(target.c_str(), &there) != 0) return {};
    if (S_ISDIR(there.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(there.st_mode)) return make_error_code(TInputFileError::NotRegular);
    return WriteRefusal(target);
}

void WaitForFifoReaders(bool wait) { fifoWait = wait; }

TTemporaryFile::TTemporaryFile(const fs::path& target, const std::optional<TModeSource>& mode, TTargetRule rule)
    : target_(target), place_(target) {
    if (target.filename().empty()) Fail(std::make_error_code(std::errc::is_a_directory));
    const bool inPlace = rule == TTargetRule::Output || rule == TTargetRule::Save;
    if (inPlace)
        if (const std::optional<int> descriptor = OwnDescriptor(target)) {
            OpenDevice(descriptor, false);
            return;
        }
    struct stat old {};
    // The program's own file replaces a link, whatever it leads to.
    if ((rule == TTargetRule::Own ? ::lstat : ::stat)(target.c_str(), &old) != 0) {
        if (errno != ENOENT) Fail(std::error_code(errno, std::generic_category()));
        old.st_mode = 0;
    }
    if (inPlace && (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode))) {
        OpenDevice({}, S_ISFIFO(old.st_mode));
        return;
    }
    if (S_ISDIR(old.st_mode)) Fail(std::make_error_code(std::errc::is_a_directory));
    bool replacing = S_ISREG(old.st_mode);
    if (old.st_mode != 0 && !replacing && rule != TTargetRule::Own) Fail(make_error_code(TInputFileError::NotRegular));
    if (replacing)
        if (const std::error_code refusal = WriteRefusal(target)) Fail(refusal);
    if (rule == TTargetRule::Save) place_ = LinkChain(target).back();
    // A file being replaced keeps its mode, a copy takes its source's: either is private
    // before a byte is written.
    mode_t lacking = 0;  // the group's and others' read and write bits the file may not have
    mode_t added = 0;
    fs::path kept = target;  // whose owner, mode and access list the file takes
    if (mode) {
        struct stat source {};
        const bool known = ::stat(mode->File.c_str(), &source) == 0;
        if (mode->Rule == TModeSource::TRule::Same) {
            if (!known) Fail(std::error_code(errno, std::generic_category()));
            old = source;
            kept = mode->File;
            replacing = true;
            added = S_IWUSR;
        } else {
            lacking = known ? ~source.st_mode & 0066 : 0066;
        }
    }
    Create(place_, replacing ? 0600 : 0666 & ~lacking);
    if (replacing) KeepOwnerAndMode(old.st_uid, old.st_gid, old.st_mode | added, lacking, kept);
}

// The owner where the process may give it (the group at least), the mode less Lacking, then
// File's access list, which a change of owner could have cut. A file with no list gets none
// of its folder's.
void TTemporaryFile::KeepOwnerAndMode(uid_t owner, gid_t group, mode_t mode, mode_t lacking, const fs::path& file) {
    if (::fchown(fd_, owner, group) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), group);
    const std::string list = AccessListOf(file);
    if (::fchmod(fd_, mode & ~lacking & 07777) != 0) Fail(std::error_code(errno, std::generic_category()));
    // The mode's group bits are the list's mask: the list sets them itself, after the mode.
    const std::string kept = AccessListWithin(list, mode, lacking);
    if (!list.empty() ? ::fsetxattr(fd_, kAccessList, kept.data(), kept.size(), 0) != 0
                      : ::fremovexattr(fd_, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        Fail(std::error_code(errno, std::generic_category()));
}

std::string TTemporaryFile::AccessListOf(const fs::path& file) {
    std::string list;
    ssize_t size = ::getxattr(file.c_str(), kAccessList, nullptr, 0);
    if (size > 0) {
        list.resize(static_cast<std::size_t>(size));
        size = ::getxattr(file.c_str(), kAccessList, list.data(), list.size());
    }
    if (size < 0 && errno != ENODATA && errno != ENOTSUP) Fail(std::error_code(errno, std::generic_category()));
    list.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return list;
}

// Opened now, so that a device the process may not write is refused before any file of its
// group lands; the content waits in a private file of the temporary folder until Commit. A
// descriptor of the process's own is written through a copy of it, at its place.
void TTemporaryFile::OpenDevice(std::optional<int> descriptor, bool fifo) {
    if (!descriptor) {
        const bool refuseUnread = fifo && !fifoWait;
        do device_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (refuseUnread ? O_NONBLOCK : 0));
        while (device_ < 0 && errno == EINTR);
        if (refuseUnread && device_ < 0 && errno == ENXIO) Fail(make_error_code(TInputFileError::Unread));
        // Written as the shell writes it: a full pipe waits for its reader to take some.
        if (refuseUnread && device_ >= 0) ::fcntl(device_, F_SETFL, ::fcntl(device_, F_GETFL) & ~O_NONBLOCK);
    } else if (const int flags = ::fcntl(*descriptor, F_GETFL); flags >= 0) {
        if ((flags & O_ACCMODE) == O_RDONLY) Fail(std::make_error_code(std::errc::bad_file_descriptor));
        device_ = ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 0);
    }
    if (device_ < 0) Fail(std::error_code(errno, std::generic_category()));
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error) Fail(error);
    Create(folder / target_.filename(), 0600);
}

void TTemporaryFile::Create(const fs::path& beside, mode_t mode) {
    for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
        path_ = TemporaryName(beside);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0 && errno != EEXIST) Fail(std::error_code(errno, std::generic_category()));
    }
    if (fd_ < 0) Fail(std::make_error_code(std::errc::file_exists));
    own_ = true;
}

TTemporaryFile::~TTemporaryFile() { Discard(); }

// Only the file made here goes: a name that was taken is not ours.
void TTemporaryFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (device_ >= 0) ::close(device_);
    device_ = -1;
    if (own_) ::unlink(path_.c_str());
    own_ = false;
}

void TTemporaryFile::Fail(std::error_code error) {
    Discard();
    throw fs::filesystem_error("cannot write the file", target_, error);
}

void TTemporaryFile::Write(std::string_view bytes) {
    if (fd_ < 0) throw fs::filesystem_error("already committed", target_, std::make_error_code(std::errc::bad_file_descriptor));
    if (const std::error_code error = WriteAll(fd_, bytes)) Fail(error);
}

void TTemporaryFile::Commit() {
    if (fd_ < 0) throw fs::filesystem_error("already committed", target_, std::make_error_code(std::errc::bad_file_descriptor));
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(std::error_code(errno, std::generic_category()));
    if (device_ >= 0) {
        CopyToDevice();
        return;
    }
    std::error_code error;
    fs::rename(path_, place_, error);
    if (error) Fail(error);
    own_ = false;
}

// The content is read back by name: a printer may have written it there anew.
void TTemporaryFile::CopyToDevice() {
    const int content = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (content < 0) Fail(std::error_code(errno, std::generic_category()));
    std::error_code error;
    {
        const TNoPipeSignal quiet;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(content, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) error = std::error_code(errno, std::generic_category());
            if (got <= 0) break;
            if ((error = WriteAll(device_, std::string_view(buffer, static_cast<std::size_t>(got))))) break;
        }
    }
    ::close(content);
    const int closed = ::close(device_);
    device_ = -1;
    if (!error && closed != 0) error = std::error_code(errno, std::generic_category());
    if (error) Fail(error);
    Discard();
}

namespace {

std::optional<TModeSource> RunMode() {
    const TInputRun* run = TInputRun::Current();
    if (!run || run->MainInput().empty()) return std::nullopt;
    return ModeWithin(run->MainInput());
}

} // namespace

TFileGroup::TFileGroup(std::optional<TModeSource> mode, TTargetRule rule)
    : mode_(mode ? std::move(mode) : RunMode()), rule_(rule) {}

// A made folder goes only while empty: what someone put there meanwhile stays.
TFileGroup::~TFileGroup() {
    staged_.clear();
    for (const fs::path& folder : madeFolders_) ::rmdir(folder.c_str());
}

void TFileGroup::MakeFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = folder; at.has_relative_path() && !fs::exists(fs::symlink_status(at, error));
         at = at.parent_path())
        missing.push_back(at);
    fs::create_directories(folder);
    madeFolders_.insert(madeFolders_.end(), missing.begin(), missing.end());
}

void TFileGroup::Keep(const fs::path& file) { kept_.push_back(file); }

bool TFileGroup::Refuses(const fs::path& target, bool rewrite) const {
    const auto same = [&](const fs::path& input) { return IsSameFile(input, target); };
    if (std::any_of(kept_.begin(), kept_.end(), same)) return true;
    if (rewrite) return false;
    for (const TInputRun* run = TInputRun::Current(); run; run = run->Outer())
        if (std::any_of(run->Files().begin(), run->Files().end(), same)) return true;
    return false;
}

void TFileGroup::Write(const fs::path& target, std::string_view bytes) { Put(target, bytes, false); }

void TFileGroup::Rewrite(const fs::path& target, std::string_view bytes) { Put(target, bytes, true); }

void TFileGroup::Put(const fs::path& target, std::string_view bytes, bool rewrite) {
    TTemporaryFile& file = Stage(target, rewrite);
    try {
        file.Write(bytes);
    } catch (...) {
        staged_.clear();
        throw;
    }
}

TTemporaryFile& TFileGroup::Stage(const fs::path& target) { return Stage(target, false); }

TTemporaryFile& TFileGroup::Stage(const fs::path& target, bool rewrite) {
    try {
        if (Refuses(target, rewrite))
            throw fs::filesystem_error("would replace an input", target, make_error_code(TInputFileError::Replaced));
        if (TInputRun::Wrote(target))
            throw fs::filesystem_error("would replace an output", target, make_error_code(TInputFileError::Written));
        if (std::any_of(staged_.begin(), staged_.end(), [&](const auto& file) { return IsSameTarget(file->Target(), target); }))
            throw fs::filesystem_error("would replace an output", target, make_error_code(TInputFileError::Twice));
        staged_.push_back(std::make_unique<TTemporaryFile>(target, mode_, rule_));
        return *staged_.back();
    } catch (...) {
        staged_.clear();
        throw;
    }
}

// The devices and FIFOs first: one that fails then leaves every file of the group as it was.
void TFileGroup::Commit() {
    std::stable_partition(staged_.begin(), staged_.end(), [](const auto& file) { return file->InPlace(); });
    try {
        for (const auto& file : staged_) {
            file->Commit();
            TInputRun::JoinOutput(file->Target());
        }
    } catch (...) {
        staged_.clear();
        throw;
    }
    staged_.clear();
    madeFolders_.clear();
}

void WriteFileReplacing(const fs::path& target, std::string_view bytes, const std::optional<TModeSource>& mode,
                        TTargetRule rule) {
    TFileGroup group(mode, rule);
    group.Write(target, bytes);
    group.Commit();
}

bool WriteFileIfDifferent(const fs::path& target, std::string_view bytes) {
    std::error_code error;
    if (fs::is_regular_file(target, error)) {
        try {
            if (ReadInputFile(target) == bytes) return false;
        } catch (const std::system_error&) {
            // An unreadable file is replaced.
        }
    }
    // Target was read only to compare it: it is no input of a run.
    TFileGroup group({}, TTargetRule::Own);
    group.MakeFolders(target.parent_path());
    group.Rewrite(target, bytes);
    group.Commit();
    return true;
}

} // namespace zk
