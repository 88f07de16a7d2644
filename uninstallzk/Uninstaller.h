#pragma once
#include "FileSystem.h"
#include "ProductSettings.h"
#include "UserRegistration.h"

#include <string>

namespace zk {

// The uninstaller's message boxes, all captioned "Uninstall".
class IUninstallUi {
public:
    enum class TIcon { Question, Warning, Error, Information };
    virtual ~IUninstallUi() = default;
    // Yes and No; true for Yes.
    virtual bool AskYesNo(TIcon icon, const std::string& text) = 0;
    // OK only.
    virtual void Show(TIcon icon, const std::string& text) = 0;
};

inline constexpr char kCancelUninstalling[] = "Cancel uninstalling?";
inline constexpr char kWillBeUninstalled[] = "Now the Zentrik will be uninstalled!";
inline constexpr char kCanNotReadUninstallFolder[] = "Can not read uninstall folder";
inline constexpr char kUninstalled[] = "Zentrik is uninstalled";

// Longer values count as unreadable.
inline constexpr size_t kMaxSettingValue = 1024;

// Removes the product's settings when no version of it is left.
void DeleteProductKeyIfNoVersions(IProductSettings& settings);

// The uninstaller: two questions, then the version named by the hand-over loses what its
// folders' manifests list, Dokrano's association for the user, and, when nothing of them
// remains, its settings. When a folder is refused, nothing is deleted.
void UninstallZKMain(IUninstallUi& ui, IProductSettings& settings, IFileSystem& fs, const TUserPlaces& places);

} // namespace zk
