#include "ImageFile.h"

#include "InputFile.h"
#include "LoaderError.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace qorvik {

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::vector<uint8_t> ReadBinaryFile(const std::string& fileName) {
    const std::string bytes = ReadInputFile(fileName);
    return {bytes.begin(), bytes.end()};
}

std::string ProgramFileName(const std::string& fileName) {
    return fs::path(fileName).replace_extension(".prg").string();
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;   // also two links to one file
    ec.clear();
    fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    if (ec) return false;
    fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && pa == pb;
}

void WriteProgramFile(const std::string& fileName, const std::vector<uint8_t>& image) {
    const std::string temporary = fileName + "." + std::to_string(::getpid()) + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw ELoaderError("File create error: " + fileName);
    bool written = WriteAll(fd, image);
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temporary.c_str());
        throw ELoaderError("File write error: " + fileName);
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw ELoaderError("File create error: " + fileName);
    }
}

void AppendChecksum(std::vector<uint8_t>& image) {
    uint8_t sum = 0;
    for (uint8_t b : image) sum = static_cast<uint8_t>(sum + b);
    image.push_back(static_cast<uint8_t>(-sum));
}

} // namespace qorvik
