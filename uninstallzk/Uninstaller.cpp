#include "Uninstaller.h"

#include "FolderTree.h"

#include <algorithm>
#include <optional>

namespace zk {

namespace {

using TIcon = IUninstallUi::TIcon;

// How many of the remaining paths the closing box names.
constexpr size_t kNamedRemains = 5;
constexpr char kNotCompletelyUninstalled[] = "Zentrik is not completely uninstalled";

std::optional<std::string> ReadValue(IProductSettings& settings, const std::string& key) {
    auto value = settings.Value(key);
    if (!value || value->size() > kMaxSettingValue) return std::nullopt;
    return value;
}

// A version names a group of its own, never a path to another one.
bool IsVersionName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Head, then how many items are left and the first of them.
std::string LeftText(const std::string& head, const std::vector<std::string>& left) {
    std::string text =
        head + ": " + std::to_string(left.size()) + (left.size() == 1 ? " item remains" : " items remain") + ":";
    for (size_t i = 0; i < left.size() && i < kNamedRemains; ++i) text += "\n" + left[i];
    if (left.size() > kNamedRemains) text += "\n...";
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
        // A folder inside the other goes first: the other's folders are then empty of it.
        std::stable_sort(installations.begin(), installations.end(), [](const auto& a, const auto& b) {
            return a.second.Folder.starts_with(b.second.Folder + '/');
        });
        std::vector<std::string> kept;
        for (const auto& [key, installation] : installations) {
            // Dokrano's association is the installation's while the installation still has its
            // copy, which stays for a retry while anything remains.
            const TRemovalResult removal = RemoveInstallation(
                fs, installation, places.Home,
                RemoveDokranoAssociation(fs, InstalledDokranoAssociation(fs, installation.Folder), places),
                InstalledDokranoAssociationPaths());
            // A folder removed completely is forgotten, so that a retry does not look for it.
            if (removal.Remains.empty()) settings.RemoveGroup(key);
            remaining.insert(remaining.end(), removal.Remains.begin(), removal.Remains.end());
            kept.insert(kept.end(), removal.Kept.begin(), removal.Kept.end());
        }
        // The version stays registered while anything of it is left, so a retry finds it. What
        // the installation did not make is the user's: named, and no reason for a retry.
        if (remaining.empty()) {
            ui.Show(TIcon::Information, kept.empty() ? kUninstalled : LeftText(kUninstalled, kept));
            settings.RemoveGroup(versionGroup);
        } else {
            remaining.insert(remaining.end(), kept.begin(), kept.end());
            ui.Show(TIcon::Warning, LeftText(kNotCompletelyUninstalled, remaining));
        }
    }
    DeleteProductKeyIfNoVersions(settings);
}

} // namespace zk
