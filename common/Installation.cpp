#include "Installation.h"

#include "FileRead.h"
#include "FileWrite.h"

namespace zk {

std::optional<std::filesystem::path> FindInstallation(const std::filesystem::path& programFolder,
                                                      const std::string& tag) {
    std::error_code error;
    const std::filesystem::path prefix = std::filesystem::canonical(programFolder / "..", error);
    if (error) return std::nullopt;
    try {
        std::string marker = ReadInputFile(prefix / "share" / "zentrik" / kInstallMarker);
        while (!marker.empty() && (marker.back() == '\n' || marker.back() == '\r')) marker.pop_back();
        if (marker == tag) return prefix;
    } catch (const std::system_error&) {
    }
    return std::nullopt;
}

void WriteInstallMarker(const std::filesystem::path& folder, const std::string& tag) {
    WriteFileReplacing(folder / kInstallMarker, tag + '\n');
}

} // namespace zk
