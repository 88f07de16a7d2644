#include "InstalledProject.h"

#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "common/CodePage.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"

#include <algorithm>
#include <system_error>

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

} // namespace

std::optional<std::string> PageOutsideData(IUi& ui, const std::string& name, const fs::path& dataFolder) {
    std::error_code error;
    const fs::path page = fs::weakly_canonical(fs::absolute(name, error), error);
    if (error || !IsInside(page, dataFolder)) return name;
    const fs::path copy = fs::path(ui.DocumentsFolder()) / "Zentrik" / page.parent_path().filename();
    if (!ui.AskYesNo(AlgorithmText(AlgMsg::kCopyInstalledProject) + "\r\n\"" + CodePage::FromUtf8(copy.string()) + "\""))
        return std::nullopt;
    fs::create_directories(copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(page.parent_path())) {
        const fs::path target = copy / entry.path().filename();
        if (entry.is_regular_file() && !fs::exists(fs::symlink_status(target)))
            WriteFileReplacing(target, ReadInputFile(entry.path()));
    }
    return (copy / page.filename()).string();
}

} // namespace zk
