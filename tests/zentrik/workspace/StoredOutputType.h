#pragma once
#include "zentrik/workspace/OutputType.h"

namespace zk::test {

// An output type kept in memory instead of the program's settings.
class TStoredOutputType final : public IOutputTypeSettings {
public:
    explicit TStoredOutputType(std::optional<int64_t> stored = std::nullopt) : stored_(stored) {}
    std::optional<int64_t> Read() override { return stored_; }
    void Write(int32_t type) override { stored_ = type; }

private:
    std::optional<int64_t> stored_;
};

} // namespace zk::test
