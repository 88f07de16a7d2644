#include "FileWrite.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace zk {

namespace fs = std::filesystem;

void WriteFileReplacing(const fs::path& target, std::string_view bytes) {
    fs::path temporary = target;
    temporary += ".tmp~";
    std::error_code error;
    bool created = false;
    {
        errno = 0;
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        created = file.is_open();
        if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (file) file.close();
        if (!file) error = std::error_code(errno ? errno : EIO, std::generic_category());
    }
    if (!error) fs::rename(temporary, target, error);
    if (error) {
        // Only what this call made goes: a folder of that name is not ours.
        std::error_code ignored;
        if (created) fs::remove(temporary, ignored);
        throw fs::filesystem_error("cannot write the file", target, error);
    }
}

} // namespace zk
