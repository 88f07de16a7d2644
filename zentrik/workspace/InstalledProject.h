#pragma once
#include "Ui.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zk {

// Zentrik writes nothing into its data folder (an installation's share/zentrik, or the build
// tree's data): a page opened from there, the shipped example, is opened from a copy of its
// folder in "Zentrik/<that folder's name>" of the user's documents folder, once the user
// agrees. Files the copy already has are kept, so a copy made before is opened with the
// user's changes. Gives the page to open: Name itself when it lies outside DataFolder,
// nothing when the user declines. Throws std::filesystem::filesystem_error when the copy
// cannot be made.
std::optional<std::string> PageOutsideData(IUi& ui, const std::string& name, const std::filesystem::path& dataFolder);

} // namespace zk
