#include "UserRegistration.h"

#include "common/FileRead.h"
#include "common/MimeApps.h"
#include "dokrano/app/FileAssociation.h"

#include <algorithm>

namespace zk {

namespace {

constexpr char kMimePackage[] = "x-dokrano.xml";
constexpr char kMimeApps[] = "mimeapps.list";
// The section that making Dokrano the default writes its entry in.
constexpr char kDefaultsHeader[] = "[Default Applications]";
constexpr size_t kMaxRegistration = 1 << 16;
// Dokrano makes itself the default in a mimeapps.list of any size it reads.
constexpr size_t kMaxMimeApps = kMaxInputFileSize;
constexpr char kLinkNamesDokrano[] = ": a link, left as it is; it still names Dokrano";
constexpr char kMimeAppsUnread[] = ": cannot be read, left as it is";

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

// The regular file a link leads to, read in the folder it lies in; nothing when there is none.
std::optional<std::string> ReadThroughLink(IFileSystem& fs, const std::string& path) {
    const auto target = fs.Resolve(path);
    if (!target || target->empty()) return std::nullopt;
    const size_t slash = target->rfind('/');
    const auto folder = fs.OpenFolder(slash == 0 ? "/" : target->substr(0, slash));
    return folder ? folder->Read(target->substr(slash + 1), kMaxMimeApps) : std::nullopt;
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
    const std::string result = MimeAppsWithout(mimeApps, dokrano::DkMimeType, dokrano::DkDesktopFile);
    const auto lines = MimeAppsLines(result);
    const bool others = std::ranges::any_of(lines, [](const TMimeAppsLine& line) {
        return line.Body.find_first_not_of(" \t") != std::string::npos && line.Body != kDefaultsHeader;
    });
    if (result != mimeApps && !others) return std::nullopt;
    return result;
}

TRemovalResult RemoveDokranoAssociation(IFileSystem& fs, const TDokranoAssociation& installed,
                                        const TUserPlaces& places) {
    TRemovalResult result;
    if (places.DataHome.empty()) return result;
    const auto applications = OpenPath(fs, places.DataHome, "applications");
    // Another installation's Dokrano keeps its association.
    if (DeleteIfSame(applications.get(), dokrano::DkDesktopFile, installed.DesktopEntry,
                     places.DataHome + "/applications/" + dokrano::DkDesktopFile, result.Remains) &&
        !places.ConfigHome.empty()) {
        if (const auto config = OpenPath(fs, places.ConfigHome, ".")) {
            const std::string path = places.ConfigHome + '/' + kMimeApps;
            const TEntryKind kind = config->Info(kMimeApps).Kind;
            if (const auto text = config->Read(kMimeApps, kMaxMimeApps)) {
                const auto without = WithoutDokranoDefault(*text);
                if (without != *text && !(without ? config->Replace(kMimeApps, *without) : config->Delete(kMimeApps)))
                    result.Remains.push_back(path);
            } else if (kind == TEntryKind::Link) {
                // A link is not rewritten, the file it leads to being the user's affair; the
                // user learns that it still names Dokrano.
                const auto target = ReadThroughLink(fs, path);
                if (target && WithoutDokranoDefault(*target) != *target) result.Kept.push_back(path + kLinkNamesDokrano);
            } else if (kind != TEntryKind::Missing) {
                // It may still name Dokrano: the user is told where to look.
                result.Kept.push_back(path + kMimeAppsUnread);
            }
        }
    }
    const auto packages = OpenPath(fs, places.DataHome, "mime/packages");
    if (DeleteIfSame(packages.get(), kMimePackage, installed.MimePackage,
                     places.DataHome + "/mime/packages/" + kMimePackage, result.Remains) &&
        places.RefreshMime)
        places.RefreshMime(places.DataHome + "/mime");
    return result;
}

} // namespace zk
