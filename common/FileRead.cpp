#include "FileRead.h"

#include "FileIdentity.h"
#include "FreshMemory.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace zk {

namespace fs = std::filesystem;

namespace {

class TInputFileCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "input file"; }
    std::string message(int error) const override {
        switch (static_cast<TInputFileError>(error)) {
        case TInputFileError::NotRegular: return "not a regular file";
        case TInputFileError::TooLarge: return "larger than 64 MiB";
        case TInputFileError::Replaced: break;
        case TInputFileError::Twice: return "named twice among the outputs";
        case TInputFileError::Written: return "written earlier in the same run";
        case TInputFileError::Unread: return "a FIFO no program reads";
        }
        return "read in the same run";
    }
};

} // namespace

std::error_code make_error_code(TInputFileError error) {
    static const TInputFileCategory category;
    return {static_cast<int>(error), category};
}

namespace {

// The type is checked before the file is opened: opening a pipe would wait for a writer.
// The read stops one byte past the limit, whatever the file grows to meanwhile.
template <class Bytes>
Bytes ReadInput(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error) throw std::system_error(error, file.string());
    if (!fs::is_regular_file(status)) throw std::system_error(TInputFileError::NotRegular, file.string());
    if (TInputRun::Wrote(file)) throw std::system_error(TInputFileError::Written, file.string());
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error && size > kMaxInputFileSize) throw std::system_error(TInputFileError::TooLarge, file.string());
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category(), file.string());
    Bytes bytes;
    // The size is only a hint (the file may change), but it spares regrowing a large file;
    // its memory is mapped at once. The chunks are copied in rather than read into a
    // zero-filled result: a pass over fresh memory costs more than the copy.
    if (!error) ReserveFresh(bytes, static_cast<std::size_t>(size) + 1);
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxInputFileSize) throw std::system_error(TInputFileError::TooLarge, file.string());
    }
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), file.string());
    TInputRun::Join(file);
    return bytes;
}

thread_local TInputRun* innermostRun = nullptr;

} // namespace

std::string ReadInputFile(const fs::path& file) { return ReadInput<std::string>(file); }

std::vector<std::uint8_t> ReadInputBytes(const fs::path& file) { return ReadInput<std::vector<std::uint8_t>>(file); }

TInputRun::TInputRun(fs::path mainInput) : mainInput_(std::move(mainInput)), outer_(innermostRun) {
    innermostRun = this;
    // Read before the run began, as a document open in a window is.
    if (!mainInput_.empty()) Join(mainInput_);
}

TInputRun::~TInputRun() { innermostRun = outer_; }

const TInputRun* TInputRun::Current() { return innermostRun; }

void TInputRun::Join(const fs::path& file) { Add(&TInputRun::files_, file); }

void TInputRun::JoinOutput(const fs::path& file) { Add(&TInputRun::outputs_, file); }

bool TInputRun::Wrote(const fs::path& file) {
    for (const TInputRun* run = innermostRun; run; run = run->outer_)
        for (const fs::path& output : run->outputs_)
            if (IsSameFile(output, file)) return true;
    return false;
}

// Absolute: a name relative to the folder of the moment stays the file meant.
void TInputRun::Add(std::vector<fs::path> TInputRun::*list, const fs::path& file) {
    if (!innermostRun) return;
    std::error_code error;
    fs::path absolute = fs::absolute(file, error);
    if (error) absolute = file;
    for (TInputRun* run = innermostRun; run; run = run->outer_) {
        std::vector<fs::path>& files = run->*list;
        if (std::find(files.begin(), files.end(), absolute) == files.end()) files.push_back(absolute);
    }
}

} // namespace zk
