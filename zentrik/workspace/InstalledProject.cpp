#include "InstalledProject.h"

#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace zk {

namespace fs = std::filesystem;

namespace {

// File resolved already; Folder however its name is spelt (links, "..").
bool IsInside(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path outer = fs::weakly_canonical(folder, error);
    if (error || outer.empty()) return false;
    return std::mismatch(outer.begin(), outer.end(), file.begin(), file.end()).first == outer.end();
}

[[noreturn]] void CopyNotMade(const fs::path& folder, const std::error_code& why) {
    std::string reason;
    if (why == std::errc::file_exists || why == std::errc::not_a_directory)
        reason = AlgorithmText(AlgMsg::kFileInTheWay);
    else if (why == std::errc::permission_denied || why == std::errc::operation_not_permitted ||
             why == std::errc::read_only_file_system)
        reason = AlgorithmText(AlgMsg::kNoPermissionToWrite);
    else
        reason = ReasonText(why);
    throw ECopyNotMade(AlgorithmText(AlgMsg::kCopyNotMade) + "\r\n\"" + FileNameText(folder) +
                       "\"\r\n" + reason);
}

// Folder and the folders above it that are missing; a folder reached through a link is where
// the user put it.
void MakeFolder(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code error;
        if (fs::is_directory(fs::status(at, error))) break;
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        std::error_code error;
        // A file or a link, leading nowhere or not, is never taken for the folder.
        if (fs::exists(fs::symlink_status(*at, error))) CopyNotMade(*at, std::make_error_code(std::errc::file_exists));
        if (!fs::create_directory(*at, error) && error) CopyNotMade(*at, error);
    }
}

} // namespace

std::optional<std::string> PageOutsideData(IUi& ui, const std::string& name, const fs::path& dataFolder) {
    std::error_code error;
    const fs::path page = fs::weakly_canonical(fs::absolute(name, error), error);
    if (error || !IsInside(page, dataFolder) || !fs::is_regular_file(page, error)) return name;
    // The data folder's own files (chip files, pictures, the marker) are no part of a project.
    const bool alone = fs::equivalent(page.parent_path(), dataFolder, error);
    const fs::path copy = fs::path(ui.DocumentsFolder()) / "Zentrik" /
                          (alone ? page.stem() : page.parent_path().filename());
    if (!ui.AskYesNo(AlgorithmText(AlgMsg::kCopyInstalledProject) + "\r\n\"" + FileNameText(copy) + "\""))
        return std::nullopt;
    MakeFolder(copy);
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(page.parent_path())) {
            const fs::path target = copy / entry.path().filename();
            if (entry.is_regular_file() && (!alone || entry.path().stem() == page.stem()) &&
                !fs::exists(fs::symlink_status(target)))
                WriteFileReplacing(target, ReadInputFile(entry.path()));
        }
    } catch (const std::system_error& failure) {
        CopyNotMade(copy, failure.code());
    }
    return (copy / page.filename()).string();
}

} // namespace zk
