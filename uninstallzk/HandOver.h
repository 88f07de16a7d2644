#pragma once
#include "ProductSettings.h"

#include <filesystem>
#include <string>

namespace zk {

// What Zentrik's uninstall command needs of its window and of the system.
class IHandOverHost {
public:
    virtual ~IHandOverHost() = default;
    // Question box with Yes and No, captioned "Uninstall"; true for Yes.
    virtual bool AskUninstall(const std::string& text) = 0;
    // Closes the program the normal way, asking to save changed pages; false when the user
    // cancelled.
    virtual bool CloseProgram() = 0;
    // Starts Program detached from Zentrik.
    virtual void Start(const std::filesystem::path& program) = 0;
};

inline constexpr char kAskUninstall[] = "Do you want to uninstall Zentrik?";
// The installed desktop entries the start menu folder copies. Dokrano's own entry is the one
// Dokrano registers for its user: a copy would show it twice.
inline constexpr const char* kStartMenuEntries[] = {"zentrik.desktop"};

// The installation's folders as the uninstaller finds them, written at every start, so that
// the installation that runs is the one registered: the destination folder is Prefix; the
// start menu folder is DataHome/applications/zentrik, with copies of the installed entries
// and a marker with their manifest, so that the uninstaller has a folder of its own to remove.
void RegisterInstallation(IProductSettings& settings, const std::filesystem::path& prefix,
                          const std::filesystem::path& dataHome, const std::string& tag);

// The uninstall command of the installation at Prefix: asks, closes Zentrik with its save
// questions, names version Tag for the uninstaller and starts Prefix/bin/uninstallzk. False,
// with nothing written, when the user said No or cancelled a save question.
bool RunUninstaller(IHandOverHost& host, IProductSettings& settings, const std::filesystem::path& prefix,
                    const std::string& tag);

} // namespace zk
