#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace zk {

// Where a written file's mode follows another file's. Same: the mode and access list of File
// (and, where the process may give it, its owner), for a copy of File that is refreshed from
// it, with its owner's write bit so that it can be. Within: no read or write bit for group or
// others that File lacks (all of them when File cannot be read), for a file made from File;
// the users and groups a replaced file's access list names keep their rights. Without one a
// new file takes the umask's mode and a replaced one keeps its own.
struct TModeSource {
    enum class TRule { Same, Within };
    TRule Rule;
    std::filesystem::path File;
};
inline TModeSource ModeOf(const std::filesystem::path& file) { return {TModeSource::TRule::Same, file}; }
inline TModeSource ModeWithin(const std::filesystem::path& file) { return {TModeSource::TRule::Within, file}; }

// What a write does with a target that is no regular file. Output (a run's outputs, the
// exports): a link there is replaced; one that leads to a character device or a FIFO
// (/dev/null) is opened at once and written at Commit, never replaced, and one that names a
// descriptor of the process (/dev/stdout, /dev/fd/2) is written at Commit to that
// descriptor, whatever it is open on; any other that is no regular file (a folder, a socket,
// a block device) is refused. Save (a document saved where it was opened): as Output, but
// the file a link leads to is written and the link stays. Own (a file the program keeps for
// itself: registrations, markers): whatever is there but a folder is replaced, a link
// whatever it leads to, never written through or waited on. Backup (a copy the program makes
// beside a file the user named, under a name the user never gave): as Output, but what is
// there, links followed, must be a regular file; a device or FIFO is refused at once
// (TInputFileError::NotRegular), never written or waited on.
enum class TTargetRule { Output, Save, Own, Backup };

// Why a write would not replace what stands at Target, asked before anything opens it (the
// windows ask it before their question whether to replace a file): a folder
// (errc::is_a_directory), anything else that is no regular file (TInputFileError::NotRegular),
// a file its user may not write (the system's error); links followed. Empty where a write may
// replace it or nothing is there.
std::error_code ReplaceRefusal(const std::filesystem::path& target);

// Whether a write to a FIFO waits for a reader to come, as the shell's does (the command
// lines; so unless told), or refuses a FIFO that no program reads (TInputFileError::Unread):
// a process with windows would hang with every document it holds. For the whole process.
void WaitForFifoReaders(bool wait);

// A new file beside Target under a name made for it (O_CREAT|O_EXCL|O_NOFOLLOW): a link
// or file someone placed in the folder is never opened, so nothing outside the target is
// written. Commit renames it over Target, or writes the device, as Rule says; a file
// destroyed before Commit removes itself. A file that replaces one keeps its mode, its access
// list and, where the process may give it, its owner; a file the process may not write is
// never replaced (EACCES). Every failure throws std::filesystem::filesystem_error naming
// Target.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::filesystem::path& target, const std::optional<TModeSource>& mode = {},
                            TTargetRule rule = TTargetRule::Output);
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile();

    // Where a writer that opens files by name (a printer) puts the content.
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Target() const { return target_; }
    // Whether Commit writes Target in place (a device, a FIFO, a descriptor): no file is beside it.
    bool InPlace() const { return device_ >= 0; }
    void Write(std::string_view bytes);
    void Commit();

private:
    void OpenDevice(std::optional<int> descriptor, bool fifo);
    void Create(const std::filesystem::path& beside, mode_t mode);
    void CopyToDevice();
    [[noreturn]] void Fail(std::error_code error);
    void Discard() noexcept;
    void KeepOwnerAndMode(uid_t owner, gid_t group, mode_t mode, mode_t lacking, const std::filesystem::path& file);
    std::string AccessListOf(const std::filesystem::path& file);

    std::filesystem::path target_;
    std::filesystem::path place_;  // what Commit replaces: Target, or the file its link leads to (Save)
    std::filesystem::path path_;
    int fd_ = -1;
    int device_ = -1;  // the device or FIFO written at Commit
    bool own_ = false;  // the file at Path is the one made here
};

// Files replaced together: each is written to a temporary file beside its target, and
// only once every one is written does Commit rename them over their targets, and only once
// every device and FIFO of the group has taken its content. A group destroyed before Commit
// removes its temporary files, so a failed write changes no file. Write and Commit throw
// std::filesystem::filesystem_error naming the target.
// No write replaces a kept file or a file read in a live TInputRun of the thread, nor a
// file the group or such a run writes already, however either is spelt: one output would
// be lost. Each file committed joins the live runs as their output. Every file of the
// group takes its mode from Mode when one is given, else within a live run no group or
// others bit its main input lacks (ModeWithin), and is written as Rule says.
class TFileGroup {
public:
    explicit TFileGroup(std::optional<TModeSource> mode = {}, TTargetRule rule = TTargetRule::Output);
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
    TTargetRule rule_;
};

// Writes Bytes to a temporary file beside Target and renames it over Target (Rule as
// TTemporaryFile takes it), so that a failed write leaves the old file as it was and no
// temporary file behind. Throws std::filesystem::filesystem_error naming Target.
void WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        const std::optional<TModeSource>& mode = {}, TTargetRule rule = TTargetRule::Output);

// Writes Bytes as WriteFileReplacing does the program's own files (TTargetRule::Own; the
// folder made when missing) unless Target already holds them; an unreadable Target is
// replaced. True when it was written.
bool WriteFileIfDifferent(const std::filesystem::path& target, std::string_view bytes);

inline void WriteFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                               const std::optional<TModeSource>& mode = {}, TTargetRule rule = TTargetRule::Output) {
    WriteFileReplacing(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode, rule);
}

} // namespace zk
