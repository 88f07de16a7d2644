#include "HandOver.h"

#include "Sha256.h"

#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "common/Installation.h"

namespace zk {

namespace {

std::filesystem::path MakeStartMenuFolder(const std::filesystem::path& prefix, const std::filesystem::path& dataHome,
                                          const std::string& tag) {
    const std::filesystem::path folder = dataHome / "applications" / "zentrik";
    std::filesystem::create_directories(folder);
    TManifest manifest{tag, {}, 0};
    for (const char* name : kStartMenuEntries) {
        const std::filesystem::path installed = prefix / "share" / "applications" / name;
        if (!std::filesystem::is_regular_file(installed)) continue;
        const std::string entry = ReadInputFile(installed);
        WriteFileIfDifferent(folder / name, entry);
        manifest.Entries.push_back({TManifestEntry::TKind::File, name, Sha256Hex(entry)});
    }
    WriteFileIfDifferent(folder / kInstallMarker, ManifestText(manifest));
    return folder;
}

void SetIfDifferent(IProductSettings& settings, const std::string& key, const std::string& value) {
    if (settings.Value(key) != value) settings.SetValue(key, value);
}

} // namespace

void RegisterInstallation(IProductSettings& settings, const std::filesystem::path& prefix,
                          const std::filesystem::path& dataHome, const std::string& tag) {
    const std::string group = std::string(kVersionsGroup) + '/' + tag + '/';
    SetIfDifferent(settings, group + kDestinationFolder, prefix.string());
    SetIfDifferent(settings, group + kStartMenuFolder, MakeStartMenuFolder(prefix, dataHome, tag).string());
}

bool RunUninstaller(IHandOverHost& host, IProductSettings& settings, const std::filesystem::path& prefix,
                    const std::string& tag) {
    if (!host.AskUninstall(kAskUninstall)) return false;
    if (!host.CloseProgram()) return false;
    settings.SetValue(kUninstallValue, tag);
    host.Start(prefix / kUninstallerProgram);
    return true;
}

} // namespace zk
