#pragma once
#include "uninstallzk/Uninstaller.h"

namespace zk {

// Parentless message boxes captioned "Uninstall": the uninstaller has no window of its own.
class TQtUninstallUi final : public IUninstallUi {
public:
    bool AskYesNo(TIcon icon, const std::string& text) override;
    void Show(TIcon icon, const std::string& text) override;
};

} // namespace zk
