#pragma once
#include <string>
#include <vector>

namespace zk {

// Where a chip load reports what it finds wrong: descriptor warnings (the load goes on)
// and the one error of a failed load. A window shows them; tests and drivers collect them.
class IChipDiagnostics {
public:
    virtual ~IChipDiagnostics() = default;
    virtual void Warning(const std::string& text) = 0;
    virtual void Error(const std::string& text) = 0;
};

// Keeps every text in arrival order.
class TCollectedDiagnostics final : public IChipDiagnostics {
public:
    std::vector<std::string> Warnings;
    std::vector<std::string> Errors;

    void Warning(const std::string& text) override { Warnings.push_back(text); }
    void Error(const std::string& text) override { Errors.push_back(text); }
    void Clear() {
        Warnings.clear();
        Errors.clear();
    }
};

} // namespace zk
