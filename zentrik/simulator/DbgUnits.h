#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "DbgModel.h"

namespace zk {

// Like units of a chip (its timers, its USARTs) as one lazy model: each is reset and
// ticked in turn, and the next event is the earliest of theirs.
template <class Unit>
class TDbgUnits : public TDbgModel {
public:
    void ResetState() override {
        for (auto& unit : units_) unit->ResetState();
    }
    bool Tick() override {
        for (auto& unit : units_) unit->Tick();
        return false;
    }
    uint64_t NextEvent() const override {
        uint64_t next = kNoEvent;
        for (const auto& unit : units_) next = std::min(next, unit->NextEvent(Time));
        return next;
    }
    bool Lazy() const override { return true; }
    bool CatchesUpAfterInstruction() const override { return true; }

protected:
    // units: the derived model's own list, filled by its constructor.
    explicit TDbgUnits(std::vector<std::unique_ptr<Unit>>& units) : units_(units) {}

private:
    std::vector<std::unique_ptr<Unit>>& units_;
};

} // namespace zk
