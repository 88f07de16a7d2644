#pragma once
#include "Ui.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace zk {

// The copy of a page of the data folder could not be made; the text, in the current language,
// names the folder and why.
class ECopyNotMade : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Zentrik writes nothing into its data folder (an installation's share/zentrik, or the build
// tree's data): a page opened from there, the shipped example, is opened from a copy of its
// folder in "Zentrik/<that folder's name>" of the user's documents folder, once the user
// agrees; a page lying in the data folder itself is copied alone with its settings, into
// "Zentrik/<its name>". Files the copy already has are kept, so a copy made before is opened
// with the user's changes. Gives the page to open: Name itself when it lies outside
// DataFolder or is no file there (it then fails to open as any missing page), nothing when the
// user declines. Throws ECopyNotMade when the copy cannot be made.
std::optional<std::string> PageOutsideData(IUi& ui, const std::string& name, const std::filesystem::path& dataFolder);

} // namespace zk
