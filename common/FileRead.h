#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zk {

// The most any of the programs reads from one file: far more than any page, chip file,
// description, table or image holds, so a device or an endless file is refused instead
// of read for ever.
constexpr std::uintmax_t kMaxInputFileSize = std::uintmax_t{64} << 20;

// Why an input file is refused before it is read (NotRegular, TooLarge, Written), or
// (Replaced, Twice, Written, Unread) as the target of a write.
enum class TInputFileError { NotRegular = 1, TooLarge, Replaced, Twice, Written, Unread };
std::error_code make_error_code(TInputFileError error);

// The whole of a regular file of at most kMaxInputFileSize bytes. Throws
// std::system_error whose text starts with the file name: the system's error when the
// file cannot be opened or read, a TInputFileError when it is no regular file, larger, or
// a file a live run of the thread has written (it would read the run's own output).
std::string ReadInputFile(const std::filesystem::path& file);
// The same as bytes.
std::vector<std::uint8_t> ReadInputBytes(const std::filesystem::path& file);

// The files one run (a driver, a compile, a window's writer) reads: its main input, read
// before or in the run, and while the run lives every file its thread reads through
// ReadInputFile or ReadInputBytes; each joins it and every run around it. No file group may
// replace one of them, and a group given no mode makes its files no more open than the
// innermost run's main input (see TFileGroup). A run with no main input (a document never
// saved) keeps only what it reads and limits no mode. The run also keeps every file its
// thread's file groups write while it lives (images, backups, states, traces, exports):
// no later output may replace one, nor may the run read one back.
class TInputRun {
public:
    explicit TInputRun(std::filesystem::path mainInput);
    TInputRun(const TInputRun&) = delete;
    TInputRun& operator=(const TInputRun&) = delete;
    ~TInputRun();

    // The innermost run of this thread; null outside every run.
    static const TInputRun* Current();
    const TInputRun* Outer() const { return outer_; }
    const std::filesystem::path& MainInput() const { return mainInput_; }
    // Absolute, each once.
    const std::vector<std::filesystem::path>& Files() const { return files_; }

    // Called by the reader for every file it has read.
    static void Join(const std::filesystem::path& file);
    // Called by a file group for every file it has written.
    static void JoinOutput(const std::filesystem::path& file);
    // Whether a live run of this thread has written File, however it is spelt.
    static bool Wrote(const std::filesystem::path& file);

private:
    static void Add(std::vector<std::filesystem::path> TInputRun::*list, const std::filesystem::path& file);

    std::filesystem::path mainInput_;
    std::vector<std::filesystem::path> files_;
    std::vector<std::filesystem::path> outputs_;
    TInputRun* outer_;
};

} // namespace zk

template <>
struct std::is_error_code_enum<zk::TInputFileError> : std::true_type {};
