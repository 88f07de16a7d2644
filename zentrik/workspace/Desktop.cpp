#include "Controller.h"

#include "AlgorithmForm.h"
#include "DB.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "XStr.h"
#include "common/CodePage.h"
#include "common/DataDir.h"
#include "common/FileWrite.h"
#include "common/IniFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// The project desktop file: the window, the open pages, the processor family's sections and
// the data table's widths, in a file named after the project's first page.

namespace zk {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMainWindow = "MainWindow";
constexpr const char* kPages = "Pages";

// The number N of a "PageN" key, nothing for any other key.
std::optional<int32_t> PageNumber(const std::string& key) {
    if (key.size() <= 4) return std::nullopt;
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != "page"[i]) return std::nullopt;
    int32_t n = 0;
    const char* end = key.data() + key.size();
    auto [ptr, ec] = std::from_chars(key.data() + 4, end, n);
    if (ec != std::errc() || ptr != end || n < 1) return std::nullopt;
    return n;
}

// How the desktop file names a page: bare when it lies in the project's folder, as stored
// projects name their pages; else by its path from that folder. Both folders are taken with
// their links followed, so that a ".." leads where the system takes it.
std::string DesktopPageName(const fs::path& page, const fs::path& folder) {
    std::error_code pageError, folderError;
    const fs::path place = fs::weakly_canonical(fs::absolute(page, pageError).parent_path(), pageError) / page.filename();
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, folderError), folderError);
    if (pageError || folderError) return page.string();
    if (place.parent_path() == base) return page.filename().string();
    const fs::path relative = place.lexically_relative(base);
    return relative.empty() ? place.string() : relative.string();
}

// The desktop file's text for a page's name: in the code page, as stored projects have it,
// when it spells the name; else the file system's own bytes, which the load tries next.
std::string ListedName(const std::string& name) {
    const std::string text = CodePage::FromUtf8(name);
    return CodePage::ToUtf8(text) == name ? text : name;
}

// The file of a page the desktop file names: a bare name without regard to case, as stored
// projects were written; a path relative to the project's folder as written for a page
// elsewhere. The list is the user's own pages, not a name from inside a page, so it may lead
// out of the folder (to a file named as a page, which opening a page checks).
std::optional<fs::path> ListedPage(const fs::path& folder, const std::string& name) {
    if (IsBareFileName(name)) return FindFileNoCase(folder, name);
    const fs::path file = folder / name;
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

} // namespace

std::string TController::DesktopFileName() const { return db_.DesktopFileName(); }

void TController::SaveDesktop() {
    if (!IsOpen()) return;
    // A project that was never saved has no place for its desktop yet.
    const std::string name = DesktopFileName();
    if (name.empty()) return;
    try {
        TIniFile ini(name);
        const TPlacement placement = window_.Placement();
        ini.EraseSection(kMainWindow);
        ini.WriteInteger(kMainWindow, "Left", placement.Left);
        ini.WriteInteger(kMainWindow, "Top", placement.Top);
        ini.WriteInteger(kMainWindow, "Width", placement.Width);
        ini.WriteInteger(kMainWindow, "Height", placement.Height);
        ini.EraseSection(kPages);
        ini.WriteInteger(kPages, "Count", pages_.TabCount());
        const fs::path folder = fs::absolute(name).parent_path();
        for (int tab = 1; tab < pages_.TabCount(); ++tab)
            for (int i = 0; i < db_.PageCount(); ++i)
                if (db_.Page(i)->TabIndex == tab)
                    ini.WriteString(kPages, "Page" + std::to_string(tab),
                                    ListedName(DesktopPageName(db_.Page(i)->FileName, folder)));
        family_.SaveProjectIni(ini);
        dataTable_->SaveWidths(ini);
        ini.UpdateFile(ModeWithin(db_.FirstTabPage()->FileName));
    } catch (const std::exception&) {
        ui_.ShowError(AlgorithmText(AlgMsg::kCanNotSaveFile) + "\"" + CodePage::FromUtf8(name) + "\"");
    }
}

bool TController::LoadDesktop() {
    family_.NewProject();
    const std::string name = DesktopFileName();
    std::optional<TIniFile> ini;
    try {
        ini.emplace(name);
    } catch (const std::exception& error) {
        ReportOpenFailure(ui_, error, name);
        ini.emplace(fs::path());
    }
    const bool exists = ini->SectionExists(kMainWindow);
    const TPlacement defaults = window_.DefaultPlacement();
    TPlacement placement{ini->ReadInteger(kMainWindow, "Left", defaults.Left),
                         ini->ReadInteger(kMainWindow, "Top", defaults.Top),
                         ini->ReadInteger(kMainWindow, "Width", defaults.Width),
                         ini->ReadInteger(kMainWindow, "Height", defaults.Height)};
    if (placement.Width <= 0 || placement.Height <= 0) placement = defaults;
    window_.SetPlacement(placement);

    // Only the keys that are there: the count is outside input.
    const int32_t count = ini->ReadInteger(kPages, "Count", 0);
    std::vector<std::pair<int32_t, std::string>> listed;
    for (const auto& [key, value] : ini->ReadSectionValues(kPages)) {
        const auto n = PageNumber(key);
        if (n && *n < count && !value.empty()) listed.emplace_back(*n, value);
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const fs::path folder = fs::path(name).parent_path();
    for (const auto& entry : listed) {
        const std::vector<std::string> spellings = FileNameSpellings(entry.second);
        const std::string& page = spellings.front();
        try {
            const fs::path place = folder.empty() ? fs::path(".") : folder;
            std::optional<fs::path> file;
            for (const std::string& spelling : spellings)
                if (!file) file = ListedPage(place, spelling);
            if (!file) throw std::runtime_error("not found");
            pages_.OpenPage(file->string());
        } catch (const std::exception& error) {
            // The page is named here, the project by the caller, which opens none of it.
            ReportOpenFailure(ui_, error, page);
            throw std::runtime_error("a page of the project cannot be opened");
        }
    }
    family_.LoadProjectIni(*ini);
    dataTable_->LoadWidths(*ini);
    return exists;
}

} // namespace zk
