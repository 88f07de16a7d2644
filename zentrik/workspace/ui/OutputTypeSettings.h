#pragma once
#include "zentrik/workspace/OutputType.h"

namespace zk {

// "General/Type of output file" of Zentrik's settings (organisation "Zentrik", native format).
class TOutputTypeSettings final : public IOutputTypeSettings {
public:
    std::optional<int64_t> Read() override;
    void Write(int32_t type) override;
};

} // namespace zk
