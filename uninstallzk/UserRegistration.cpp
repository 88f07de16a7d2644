#include "UserRegistration.h"

#include "dokrano/app/FileAssociation.h"

#include <sstream>

namespace zk {

namespace {

constexpr char kMimePackage[] = "x-dokrano.xml";
constexpr char kMimeApps[] = "mimeapps.list";
// The section that making Dokrano the default writes its entry in.
constexpr char kDefaultsHeader[] = "[Default Applications]";
constexpr size_t kMaxRegistration = 1 << 16;

// The folder Base/Relative, links on the way followed: the user's folders are where the user put
// them. Only the names inside it are never followed.
std::unique_ptr<IFolder> OpenPath(IFileSystem& fs, const std::string& base, const std::string& relative) {
    const auto folder = fs.Resolve(base + '/' + relative);
    return folder && !folder->empty() ? fs.OpenFolder(*folder) : nullptr;
}

std::optional<std::string> ReadIn(IFileSystem& fs, const std::string& base, const std::string& relative,
                                  const std::string& name) {
    const auto folder = OpenPath(fs, base, relative);
    return folder ? folder->Read(name, kMaxRegistration) : std::nullopt;
}

// Deletes the file Name when it holds exactly Content; true when it was there and went.
bool DeleteIfSame(IFolder* folder, const std::string& name, const std::optional<std::string>& content,
                  const std::string& path, std::vector<std::string>& remains) {
    if (!folder || !content || folder->Read(name, kMaxRegistration) != content) return false;
    if (folder->Delete(name)) return true;
    remains.push_back(path);
    return false;
}

} // namespace

TDokranoAssociation InstalledDokranoAssociation(IFileSystem& fs, const std::string& installation) {
    return {ReadIn(fs, installation, "share/applications", dokrano::DkDesktopFile),
            ReadIn(fs, installation, "share/mime/packages", kMimePackage)};
}

std::optional<std::string> WithoutDokranoDefault(const std::string& mimeApps) {
    const std::string key = std::string(dokrano::DkMimeType) + '=';
    std::istringstream lines(mimeApps);
    std::string result, line;
    bool others = false;
    while (std::getline(lines, line)) {
        if (line.starts_with(key)) {
            std::istringstream apps(line.substr(key.size()));
            std::string app, rest;
            while (std::getline(apps, app, ';'))
                if (!app.empty() && app != dokrano::DkDesktopFile) rest += app + ';';
            if (rest.empty()) continue;
            line = key + rest;
        }
        others = others || (line.find_first_not_of(" \t\r") != std::string::npos && line != kDefaultsHeader);
        result += line + '\n';
    }
    if (!mimeApps.empty() && mimeApps.back() != '\n' && !result.empty()) result.pop_back();
    if (result != mimeApps && !others) return std::nullopt;
    return result;
}

std::vector<std::string> RemoveDokranoAssociation(IFileSystem& fs, const TDokranoAssociation& installed,
                                                  const TUserPlaces& places) {
    std::vector<std::string> remains;
    if (places.DataHome.empty()) return remains;
    const auto applications = OpenPath(fs, places.DataHome, "applications");
    // Another installation's Dokrano keeps its association.
    if (DeleteIfSame(applications.get(), dokrano::DkDesktopFile, installed.DesktopEntry,
                     places.DataHome + "/applications/" + dokrano::DkDesktopFile, remains) &&
        !places.ConfigHome.empty()) {
        if (const auto config = OpenPath(fs, places.ConfigHome, ".")) {
            if (const auto text = config->Read(kMimeApps, kMaxRegistration)) {
                const auto without = WithoutDokranoDefault(*text);
                if (without != *text && !(without ? config->Replace(kMimeApps, *without) : config->Delete(kMimeApps)))
                    remains.push_back(places.ConfigHome + '/' + kMimeApps);
            }
        }
    }
    const auto packages = OpenPath(fs, places.DataHome, "mime/packages");
    if (DeleteIfSame(packages.get(), kMimePackage, installed.MimePackage,
                     places.DataHome + "/mime/packages/" + kMimePackage, remains) &&
        places.RefreshMime)
        places.RefreshMime(places.DataHome + "/mime");
    return remains;
}

} // namespace zk
