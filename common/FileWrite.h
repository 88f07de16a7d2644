#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace zk {

// True when both paths lead to one existing file, however they are spelt (links and
// relative paths included).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The same, or for files not made yet, the same place once the links of their folders are
// followed: where two writes would land on one file.
bool IsSameTarget(const std::filesystem::path& a, const std::filesystem::path& b);

// Where a written file's mode follows another file's. Same: the mode of File (and, where the
// process may give it, its owner), for a copy of File. Within: no read or write bit for
// group or others that File lacks (all of them when File cannot be read), for a file made
// from File. Without one a new file takes the umask's mode and a replaced one keeps its own.
struct TModeSource {
    enum class TRule { Same, Within };
    TRule Rule;
    std::filesystem::path File;
};
inline TModeSource ModeOf(const std::filesystem::path& file) { return {TModeSource::TRule::Same, file}; }
inline TModeSource ModeWithin(const std::filesystem::path& file) { return {TModeSource::TRule::Within, file}; }

// A new file beside Target under a name made for it (O_CREAT|O_EXCL|O_NOFOLLOW): a link
// or file someone placed in the folder is never opened, so nothing outside the target is
// written. Commit renames it over Target (a link at Target is replaced, not followed);
// a file destroyed before Commit removes itself. A file that replaces one keeps its mode
// and, where the process may give it, its owner. Every failure throws
// std::filesystem::filesystem_error naming Target.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::filesystem::path& target, const std::optional<TModeSource>& mode = {});
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile();

    // Where a writer that opens files by name (a printer) puts the content.
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Target() const { return target_; }
    void Write(std::string_view bytes);
    void Commit();

private:
    [[noreturn]] void Fail(std::error_code error);
    void Discard() noexcept;
    void KeepOwnerAndMode(uid_t owner, gid_t group, mode_t mode);

    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool own_ = false;  // the file at Path is the one made here
};

// Files replaced together: each is written to a temporary file beside its target, and
// only once every one is written does Commit rename them over their targets. A group
// destroyed before Commit removes its temporary files, so a failed write changes no
// target. Write and Commit throw std::filesystem::filesystem_error naming the target.
// No write replaces a kept file or a file read in a live TInputRun of the thread, nor a
// file the group or such a run writes already, however either is spelt: one output would
// be lost. Each file committed joins the live runs as their output. Every file of the
// group takes its mode from Mode when one is given, else within a live run no group or
// others bit its main input lacks (ModeWithin).
class TFileGroup {
public:
    explicit TFileGroup(std::optional<TModeSource> mode = {});
    TFileGroup(const TFileGroup&) = delete;
    TFileGroup& operator=(const TFileGroup&) = delete;
    ~TFileGroup();

    // A file no write of the group may replace (an input the run read before it began).
    void Keep(const std::filesystem::path& file);
    void Write(const std::filesystem::path& target, std::string_view bytes);
    // Target's new content where Target may be an input itself (a state carried from run
    // to run): it replaces that input alone, and no kept file.
    void Rewrite(const std::filesystem::path& target, std::string_view bytes);
    // The new file for Target, refused as Write refuses it, for a writer that fills it
    // later or by name (a printer at its Path).
    TTemporaryFile& Stage(const std::filesystem::path& target);
    // The folders missing on the way to Folder, made now for files of the group; a group
    // destroyed before Commit removes those it made once they are empty again.
    void MakeFolders(const std::filesystem::path& folder);
    void Commit();

private:
    void Put(const std::filesystem::path& target, std::string_view bytes, bool rewrite);
    TTemporaryFile& Stage(const std::filesystem::path& target, bool rewrite);
    bool Refuses(const std::filesystem::path& target, bool rewrite) const;

    std::vector<std::unique_ptr<TTemporaryFile>> staged_;
    std::vector<std::filesystem::path> madeFolders_;  // the deepest first
    std::vector<std::filesystem::path> kept_;
    std::optional<TModeSource> mode_;
};

// Writes Bytes to a temporary file beside Target and renames it over Target, so that a
// failed write leaves the old file as it was and no temporary file behind. Throws
// std::filesystem::filesystem_error naming Target.
void WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        const std::optional<TModeSource>& mode = {});

// Writes Bytes as WriteFileReplacing does (the folder made when missing) unless Target already
// holds them; an unreadable Target is replaced. True when it was written.
bool WriteFileIfDifferent(const std::filesystem::path& target, std::string_view bytes);

inline void WriteFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                               const std::optional<TModeSource>& mode = {}) {
    WriteFileReplacing(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
}

} // namespace zk
