#pragma once
#include <filesystem>
#include <string>

namespace zk::dokrano {

// The MIME type of documents and the file names of the per-user association.
inline constexpr char DkMimeType[] = "application/x-dokrano";
inline constexpr char DkDesktopFile[] = "dokrano.desktop";
// The program's icon in the icon theme, which its documents show as well.
inline constexpr char DkIconName[] = "dokrano";

// The shared-MIME-info package that gives "*.dk" its type.
std::string MimePackage();
// The desktop entry that opens documents with Program.
std::string DesktopEntry(const std::filesystem::path& program);
// Program quoted for the Exec key of a desktop entry.
std::string DesktopExecProgram(const std::filesystem::path& program);

// Writes the MIME package and the desktop entry under DataHome (an XDG data folder) where
// their content differs; true when a file was written. Throws filesystem_error.
bool WriteAssociation(const std::filesystem::path& dataHome, const std::filesystem::path& program);

// Makes Dokrano the default for its documents in ConfigHome's mimeapps.list (an XDG config
// folder), a file that is a link excepted; true when the file was written. Throws
// filesystem_error, or system_error when the file is no regular one.
bool MakeDefault(const std::filesystem::path& configHome);

// WriteAssociation in the user's data folder, then, when something changed or the MIME
// database there does not know the type yet, refreshes the database and makes Dokrano the
// default for its documents. Throws runtime_error saying which of the two was not done, and why.
void RegisterFileAssociation(const std::filesystem::path& dataHome, const std::filesystem::path& configHome,
                             const std::filesystem::path& program);

} // namespace zk::dokrano
