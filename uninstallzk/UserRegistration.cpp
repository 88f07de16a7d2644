#include "UserRegistration.h"

#include "common/FileRead.h"
#include "common/MimeApps.h"
#include "dokrano/app/FileAssociation.h"

#include <algorithm>

namespace zk {

namespace {

// The user's data folder holds the association as an installation's share folder does.
const std::string kShare = "share/";
constexpr char kApplications[] = "applications";
constexpr char kMimePackages[] = "mime/packages";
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

// Whether the file Name holds exactly Content.
bool Holds(IFolder* folder, const std::string& name, const std::optional<std::string>& content) {
    return folder && content && folder->Read(name, kMaxRegistration) == content;
}

// Deletes the file Name; true when it went, else Path joins the remains.
bool Delete(IFolder& folder, const std::string& name, const std::string& path, std::vector<std::string>& remains) {
    if (folder.Delete(name)) return true;
    remains.push_back(path);
    return false;
}

// Takes Dokrano out of the user's mimeapps.list in ConfigHome.
void RemoveDokranoDefault(IFileSystem& fs, const std::string& configHome, TRemovalResult& result) {
    const auto config = OpenPath(fs, configHome, ".");
    if (!config) return;
    const std::string path = configHome + '/' + kMimeApps;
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

} // namespace

TDokranoAssociation InstalledDokranoAssociation(IFileSystem& fs, const std::string& installation) {
    return {ReadIn(fs, installation, kShare + kApplications, dokrano::DkDesktopFile),
            ReadIn(fs, installation, kShare + kMimePackages, kMimePackage)};
}

std::set<std::string> InstalledDokranoAssociationPaths() {
    return {kShare + kApplications + '/' + dokrano::DkDesktopFile, kShare + kMimePackages + '/' + kMimePackage};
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
    const auto applications = OpenPath(fs, places.DataHome, kApplications);
    const bool ours = Holds(applications.get(), dokrano::DkDesktopFile, installed.DesktopEntry);
    // Another installation's Dokrano keeps its association, the MIME package all share included.
    if (!ours && applications && applications->Info(dokrano::DkDesktopFile).Kind != TEntryKind::Missing) return result;
    // The default goes before the entry: while the default stays, so does the entry, by which a
    // retry knows the association.
    if (ours) {
        if (!places.ConfigHome.empty()) RemoveDokranoDefault(fs, places.ConfigHome, result);
        if (result.Remains.empty())
            Delete(*applications, dokrano::DkDesktopFile,
                   places.DataHome + '/' + kApplications + '/' + dokrano::DkDesktopFile, result.Remains);
    }
    const auto packages = OpenPath(fs, places.DataHome, kMimePackages);
    if (Holds(packages.get(), kMimePackage, installed.MimePackage) &&
        Delete(*packages, kMimePackage, places.DataHome + '/' + kMimePackages + '/' + kMimePackage, result.Remains) &&
        places.RefreshMime)
        places.RefreshMime(places.DataHome + "/mime");
    return result;
}

} // namespace zk
