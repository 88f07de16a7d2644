#pragma once
#include "zentrik/workspace/WPage.h"

namespace zk {

// The "Colors" group of Zentrik's settings (organisation "Zentrik", native format).
class TColorSettings final : public IColorSettings {
public:
    std::optional<std::string> Read(const std::string& name) override;
    void Write(const std::string& name, TColor value) override;
};

} // namespace zk
