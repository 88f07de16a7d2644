#pragma once
#include "uninstallzk/ProductSettings.h"

namespace zk {

// The product's settings in the user's native settings scope "Zentrik", the one the main window uses.
class TQtProductSettings final : public IProductSettings {
public:
    std::optional<std::string> Value(const std::string& key) override;
    void SetValue(const std::string& key, const std::string& value) override;
    bool HasGroup(const std::string& group) override;
    std::vector<std::string> ChildGroups(const std::string& group) override;
    void RemoveGroup(const std::string& group) override;
};

} // namespace zk
