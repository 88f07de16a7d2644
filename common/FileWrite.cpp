#include "FileWrite.h"

#include "FileRead.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {

namespace fs = std::filesystem;

namespace {

// Leaves room for the suffix within the 255 bytes a name may have.
constexpr std::size_t kMaxNameStart = 200;
constexpr int kNameAttempts = 100;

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

} // namespace

bool IsSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

bool IsSameTarget(const fs::path& a, const fs::path& b) {
    if (IsSameFile(a, b)) return true;
    std::error_code error;
    const fs::path placeA = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error) return false;
    const fs::path placeB = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && placeA == placeB;
}

TTemporaryFile::TTemporaryFile(const fs::path& target, const std::optional<TModeSource>& mode) : target_(target) {
    if (target.filename().empty()) Fail(std::make_error_code(std::errc::is_a_directory));
    // A file being replaced keeps its mode, a copy takes its source's: either is private
    // before a byte is written.
    struct stat old {};
    bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t lacking = 0;  // the group's and others' read and write bits the file may not have
    if (mode) {
        struct stat source {};
        const bool known = ::stat(mode->File.c_str(), &source) == 0;
        if (mode->Rule == TModeSource::TRule::Same) {
            if (!known) Fail(std::error_code(errno, std::generic_category()));
            old = source;
            replacing = true;
        } else {
            lacking = known ? ~source.st_mode & 0066 : 0066;
        }
    }
    for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
        path_ = TemporaryName(target);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replacing ? 0600 : 0666 & ~lacking);
        if (fd_ < 0 && errno != EEXIST) Fail(std::error_code(errno, std::generic_category()));
    }
    if (fd_ < 0) Fail(std::make_error_code(std::errc::file_exists));
    own_ = true;
    if (replacing) KeepOwnerAndMode(old.st_uid, old.st_gid, old.st_mode & ~lacking);
}

// The owner where the process may give it (the group at least), then the mode, which a
// change of owner could have cut.
void TTemporaryFile::KeepOwnerAndMode(uid_t owner, gid_t group, mode_t mode) {
    if (::fchown(fd_, owner, group) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), group);
    if (::fchmod(fd_, mode & 07777) != 0) Fail(std::error_code(errno, std::generic_category()));
}

TTemporaryFile::~TTemporaryFile() { Discard(); }

// Only the file made here goes: a name that was taken is not ours.
void TTemporaryFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (own_) ::unlink(path_.c_str());
    own_ = false;
}

void TTemporaryFile::Fail(std::error_code error) {
    Discard();
    throw fs::filesystem_error("cannot write the file", target_, error);
}

void TTemporaryFile::Write(std::string_view bytes) {
    if (fd_ < 0) throw fs::filesystem_error("already committed", target_, std::make_error_code(std::errc::bad_file_descriptor));
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) Fail(std::error_code(written < 0 ? errno : EIO, std::generic_category()));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TTemporaryFile::Commit() {
    if (fd_ < 0) throw fs::filesystem_error("already committed", target_, std::make_error_code(std::errc::bad_file_descriptor));
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(std::error_code(errno, std::generic_category()));
    std::error_code error;
    fs::rename(path_, target_, error);
    if (error) Fail(error);
    own_ = false;
}

namespace {

std::optional<TModeSource> RunMode() {
    const TInputRun* run = TInputRun::Current();
    if (!run || run->MainInput().empty()) return std::nullopt;
    return ModeWithin(run->MainInput());
}

} // namespace

TFileGroup::TFileGroup(std::optional<TModeSource> mode) : mode_(mode ? std::move(mode) : RunMode()) {}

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
        if (fs::is_directory(target))
            throw fs::filesystem_error("cannot write the file", target, std::make_error_code(std::errc::is_a_directory));
        staged_.push_back(std::make_unique<TTemporaryFile>(target, mode_));
        return *staged_.back();
    } catch (...) {
        staged_.clear();
        throw;
    }
}

void TFileGroup::Commit() {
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

void WriteFileReplacing(const fs::path& target, std::string_view bytes, const std::optional<TModeSource>& mode) {
    TFileGroup group(mode);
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
    TFileGroup group;
    group.MakeFolders(target.parent_path());
    group.Rewrite(target, bytes);
    group.Commit();
    return true;
}

} // namespace zk
