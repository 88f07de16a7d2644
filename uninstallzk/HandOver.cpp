#include "HandOver.h"

#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "common/Installation.h"

#include <algorithm>
#include <sstream>

namespace zk {

namespace {

// An entry's commands named without a folder run the installed programs.
std::string PointAtPrograms(const std::string& entry, const std::filesystem::path& bin) {
    std::istringstream lines(entry);
    std::string result, line;
    while (std::getline(lines, line)) {
        for (const std::string key : {"Exec=", "TryExec="}) {
            const std::string command = line.substr(std::min(line.size(), key.size()));
            if (line.starts_with(key) && !command.empty() && command.substr(0, command.find(' ')).find('/') == std::string::npos) {
                line = key + (bin / line.substr(key.size())).string();
                break;
            }
        }
        result += line + '\n';
    }
    return result;
}

std::filesystem::path MakeStartMenuFolder(const std::filesystem::path& prefix, const std::filesystem::path& dataHome,
                                          const std::string& tag) {
    const std::filesystem::path folder = dataHome / "applications" / "zentrik";
    std::filesystem::create_directories(folder);
    for (const char* name : kSuiteDesktopEntries) {
        const std::filesystem::path installed = prefix / "share" / "applications" / name;
        if (!std::filesystem::is_regular_file(installed)) continue;
        WriteFileReplacing(folder / name, PointAtPrograms(ReadInputFile(installed), prefix / "bin"));
    }
    WriteInstallMarker(folder, tag);
    return folder;
}

} // namespace

void RegisterInstallation(IProductSettings& settings, const std::filesystem::path& prefix,
                          const std::filesystem::path& dataHome, const std::string& tag) {
    const std::string group = std::string(kVersionsGroup) + '/' + tag + '/';
    if (!settings.Value(group + kDestinationFolder)) settings.SetValue(group + kDestinationFolder, prefix.string());
    if (!settings.Value(group + kStartMenuFolder))
        settings.SetValue(group + kStartMenuFolder, MakeStartMenuFolder(prefix, dataHome, tag).string());
}

bool RunUninstaller(IHandOverHost& host, IProductSettings& settings, const std::filesystem::path& prefix,
                    const std::string& tag) {
    if (!host.AskUninstall(kAskUninstall)) return false;
    if (!host.CloseProgram()) return false;
    settings.SetValue(kUninstallValue, tag);
    host.Start(prefix / "bin" / "uninstallzk");
    return true;
}

} // namespace zk
