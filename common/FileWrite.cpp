#include "FileWrite.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

namespace zk {

namespace fs = std::filesystem;

bool IsSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

TFileGroup::~TFileGroup() { Discard(); }

// Only what the group made goes: a folder in the way is not ours.
void TFileGroup::Discard() {
    std::error_code ignored;
    for (const TStaged& file : staged_) fs::remove(file.Temporary, ignored);
    staged_.clear();
}

void TFileGroup::Keep(const fs::path& file) { kept_.push_back(file); }

void TFileGroup::Write(const fs::path& target, std::string_view bytes) {
    if (std::any_of(kept_.begin(), kept_.end(), [&](const fs::path& kept) { return IsSameFile(kept, target); }))
        throw fs::filesystem_error("would replace an input", target, std::make_error_code(std::errc::file_exists));
    fs::path temporary = target;
    temporary += ".tmp~";
    std::error_code error;
    if (fs::is_directory(target)) error = std::make_error_code(std::errc::is_a_directory);
    if (!error) {
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file.is_open()) staged_.push_back({target, temporary});
        if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (file) file.close();
        if (!file) error = std::error_code(errno ? errno : EIO, std::generic_category());
    }
    if (error) {
        Discard();
        throw fs::filesystem_error("cannot write the file", target, error);
    }
}

void TFileGroup::Commit() {
    for (const TStaged& file : staged_) {
        std::error_code error;
        fs::rename(file.Temporary, file.Target, error);
        if (error) {
            const fs::path target = file.Target;
            Discard();
            throw fs::filesystem_error("cannot write the file", target, error);
        }
    }
    staged_.clear();
}

void WriteFileReplacing(const fs::path& target, std::string_view bytes) {
    TFileGroup group;
    group.Write(target, bytes);
    group.Commit();
}

} // namespace zk
