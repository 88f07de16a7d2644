#include "InputFile.h"

#include "LoaderError.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace qorvik {

namespace {

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

[[noreturn]] void TooLarge(const std::string& fileName) {
    throw ELoaderError("File read error: " + fileName + ": larger than 64 MiB");
}

} // namespace

// The type is checked before the open: opening a pipe would wait for a writer. The read
// stops one block past the limit, whatever the file grows to meanwhile.
std::string ReadInputFile(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) throw ELoaderError("File open error: " + fileName);
    if (!S_ISREG(info.st_mode)) throw ELoaderError("File read error: " + fileName + ": not a regular file");
    if (static_cast<unsigned long long>(info.st_size) > MaxInputFileSize) TooLarge(fileName);
    TFile file(std::fopen(fileName.c_str(), "rb"));
    if (!file) throw ELoaderError("File open error: " + fileName);
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, n);
        if (bytes.size() > MaxInputFileSize) TooLarge(fileName);
    }
    if (std::ferror(file.get())) throw ELoaderError("File read error: " + fileName);
    return bytes;
}

} // namespace qorvik
