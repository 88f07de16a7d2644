#pragma once
#include "FileSystem.h"
#include "FolderTree.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zk {

// The user's folders the suite registers itself in, and the refresh of the MIME database.
struct TUserPlaces {
    std::string Home;
    std::string DataHome;    // XDG_DATA_HOME
    std::string ConfigHome;  // XDG_CONFIG_HOME
    std::function<void(const std::string& mimeFolder)> RefreshMime;
};

// Dokrano's file association as an installation carries it (share/applications and
// share/mime/packages); Dokrano writes the same files for its user when it runs.
struct TDokranoAssociation {
    std::optional<std::string> DesktopEntry, MimePackage;
};
TDokranoAssociation InstalledDokranoAssociation(IFileSystem& fs, const std::string& installation);
// Where an installation carries the association, relative to it.
std::set<std::string> InstalledDokranoAssociationPaths();

// Removes the user's copy of the association where it is the installation's (a desktop entry
// of another installation keeps all of it): Dokrano as the default application for its
// documents, then the desktop entry (kept while the default remains), and the MIME package
// (then the MIME database is refreshed). Remains: what could
// not be removed. Kept: a mimeapps.list that is a link, which is never rewritten, while it
// still names Dokrano, or that cannot be read.
TRemovalResult RemoveDokranoAssociation(IFileSystem& fs, const TDokranoAssociation& installed,
                                        const TUserPlaces& places);

// Mimeapps.list text without Dokrano's desktop entry as an application of its documents, by
// the rule Dokrano writes it with; nothing when the entry was taken out and no more than blank
// lines and the header that the registration writes ("[Default Applications]") are left: the
// file was the registration's.
std::optional<std::string> WithoutDokranoDefault(const std::string& mimeApps);

} // namespace zk
