#include "ImageFile.h"

#include "InputFile.h"
#include "LoaderError.h"
#include "common/FileWrite.h"

#include <filesystem>
#include <string_view>

namespace qorvik {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBinaryFile(const std::string& fileName) {
    const std::string bytes = ReadInputFile(fileName);
    return {bytes.begin(), bytes.end()};
}

std::string ProgramFileName(const std::string& fileName) {
    return fs::path(fileName).replace_extension(".prg").string();
}

// Through a file group, so the run keeps it as its output and no input is replaced.
void WriteProgramFile(const std::string& fileName, const std::vector<uint8_t>& image, const std::string& source) {
    zk::TFileGroup group(zk::ModeWithin(source));
    zk::TTemporaryFile* file = nullptr;
    try {
        file = &group.Stage(fileName);
    } catch (const fs::filesystem_error&) {
        throw ELoaderError("File create error: " + fileName);
    }
    try {
        file->Write(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    } catch (const fs::filesystem_error&) {
        throw ELoaderError("File write error: " + fileName);
    }
    try {
        group.Commit();
    } catch (const fs::filesystem_error&) {
        throw ELoaderError("File create error: " + fileName);
    }
}

void AppendChecksum(std::vector<uint8_t>& image) {
    uint8_t sum = 0;
    for (uint8_t b : image) sum = static_cast<uint8_t>(sum + b);
    image.push_back(static_cast<uint8_t>(-sum));
}

} // namespace qorvik
