#include "Uninstaller.h"

#include "FolderTree.h"
#include "Strs.h"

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

} // namespace

void DeleteProductKeyIfNoVersions(IProductSettings& settings) {
    if (!settings.HasGroup(kVersionsGroup)) return;
    if (!settings.ChildGroups(kVersionsGroup).empty()) return;
    for (const std::string& group : settings.ChildGroups({})) settings.RemoveGroup(group);
    settings.RemoveGroup({});
}

void UninstallZKMain(IUninstallUi& ui, IProductSettings& settings, IFileSystem& fs, const std::string& home) {
    if (ui.AskYesNo(TIcon::Question, kCancelUninstalling)) return;
    if (!ui.AskYesNo(TIcon::Warning, kWillBeUninstalled)) return;
    const auto version = ReadValue(settings, kUninstallValue);
    if (!version || !IsVersionName(*version)) {
        ui.Show(TIcon::Error, kCanNotReadUninstallFolder);
        return;
    }
    const std::string versionGroup = std::string(kVersionsGroup) + '/' + *version;
    if (settings.HasGroup(versionGroup)) {
        TStringLists stack;
        std::vector<std::string> remaining;
        for (const char* value : {kDestinationFolder, kStartMenuFolder}) {
            const std::string key = versionGroup + '/' + value;
            if (!settings.Value(key)) continue;
            const auto folder = ReadValue(settings, key);
            if (!folder) {
                remaining.push_back(std::string(value) + ": unreadable");
                continue;
            }
            // A folder already gone is no failure: a retry after a partial uninstall finds it so.
            if (!fs.Info(NormalFolder(*folder))) continue;
            const TInstallationCheck check = CheckInstallation(fs, *folder, home, *version);
            if (!check.Refusal.empty()) {
                remaining.push_back(*folder + ": " + check.Refusal);
                continue;
            }
            // The marker goes last, so that a retry still recognises what is left.
            auto left = DeleteFolderTree(fs, stack, *folder, home, check.Marker);
            if (left.empty()) {
                fs.DeleteFile(check.Marker);
                left = DeleteFolderTree(fs, stack, *folder, home);
            }
            for (std::string& path : left) remaining.push_back(std::move(path));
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
