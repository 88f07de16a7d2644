#include "InputPicture.h"

#include "common/FileRead.h"

#include <system_error>
#include <vector>

namespace zk {

QImage ReadInputPicture(const std::filesystem::path& file) {
    try {
        const std::vector<uint8_t> bytes = ReadInputBytes(file);
        return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace zk
