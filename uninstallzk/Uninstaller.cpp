#include "Uninstaller.h"

#include "FolderTree.h"

#include <optional>

namespace zk {

namespace {

using TIcon = IUninstallUi::TIcon;

// How many of the remaining paths the closing box names.
constexpr size_t kNamedRemains = 5;

std::optional<std::string> ReadValue(IProductSettings& settings, const std::string& key) {
    auto value = settings.Value(key);
    if (!value || value->size() > kMaxSettingValue) return std::nullopt;
    return value;
}

// A version names a group of its own, never a path to another one.
bool IsVersionName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string RemainsText(const std::vector<std::string>& remaining) {
    std::string text = "Zentrik is not completely uninstalled: " + std::to_string(remaining.size()) +
                       (remaining.size() == 1 ? " item remains" : " items remain") + ":";
    for (size_t i = 0; i < remaining.size() && i < kNamedRemains; ++i) text += "\n" + remaining[i];
    if (remaining.size() > kNamedRemains) text += "\n...";
    return text;
}

std::string RefusalText(const std::vector<std::string>& refusals) {
    std::string text = "Zentrik is not uninstalled, nothing was deleted:";
    for (const std::string& refusal : refusals) text += "\n" + refusal;
    return text;
}

} // namespace

void DeleteProductKeyIfNoVersions(IProductSettings& settings) {
    if (!settings.HasGroup(kVersionsGroup)) return;
    if (!settings.ChildGroups(kVersionsGroup).empty()) return;
    for (const std::string& group : settings.ChildGroups({})) settings.RemoveGroup(group);
    settings.RemoveGroup({});
}

void UninstallZKMain(IUninstallUi& ui, IProductSettings& settings, IFileSystem& fs, const TUserPlaces& places) {
    if (ui.AskYesNo(TIcon::Question, kCancelUninstalling)) return;
    if (!ui.AskYesNo(TIcon::Warning, kWillBeUninstalled)) return;
    const auto version = ReadValue(settings, kUninstallValue);
    if (!version || !IsVersionName(*version)) {
        ui.Show(TIcon::Error, kCanNotReadUninstallFolder);
        return;
    }
    const std::string versionGroup = std::string(kVersionsGroup) + '/' + *version;
    if (settings.HasGroup(versionGroup)) {
        // Every folder is checked before anything is deleted.
        std::vector<std::pair<std::string, TInstallation>> installations;
        std::vector<std::string> refusals, remaining;
        for (const char* value : {kDestinationFolder, kStartMenuFolder}) {
            const std::string key = versionGroup + '/' + value;
            if (!settings.Value(key)) continue;
            const auto folder = ReadValue(settings, key);
            if (!folder) {
                refusals.push_back(std::string(value) + ": unreadable");
                continue;
            }
            const TInstallationCheck check = CheckInstallation(fs, *folder, places.Home, *version);
            if (!check.Refusal.empty())
                refusals.push_back(*folder + ": " + check.Refusal);
            else if (check.Gone)
                remaining.push_back(*folder + ": not found");
            else
                installations.emplace_back(key, check.Installation);
        }
        if (!refusals.empty()) {
            ui.Show(TIcon::Error, RefusalText(refusals));
            return;
        }
        for (const auto& [key, installation] : installations) {
            // Dokrano's association is the installation's while the installation still has its copy.
            auto left = RemoveDokranoAssociation(fs, InstalledDokranoAssociation(fs, installation.Folder), places);
            for (std::string& path : RemoveInstallation(fs, installation, places.Home)) left.push_back(std::move(path));
            // A folder removed completely is forgotten, so that a retry does not look for it.
            if (left.empty()) settings.RemoveGroup(key);
            remaining.insert(remaining.end(), left.begin(), left.end());
        }
        // The version stays registered while anything of it is left, so a retry finds it.
        if (remaining.empty()) {
            ui.Show(TIcon::Information, kUninstalled);
            settings.RemoveGroup(versionGroup);
        } else {
            ui.Show(TIcon::Warning, RemainsText(remaining));
        }
    }
    DeleteProductKeyIfNoVersions(settings);
}

} // namespace zk
