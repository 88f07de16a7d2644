#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

namespace zk {

// Where the programmer's waits take their wall-clock time from. The simulated chips count
// virtual time, so a run against them sleeps for nothing.
class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t NowNs() = 0;
    virtual void SleepNs(int64_t ns) = 0;
};

class TSystemClock final : public IClock {
public:
    int64_t NowNs() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepNs(int64_t ns) override {
        if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
};

// Time that moves only when told: by port accesses of a simulated chip and by sleeps.
class TVirtualClock final : public IClock {
public:
    int64_t NowNs() override { return now_; }
    void SleepNs(int64_t ns) override {
        if (ns > 0) now_ += ns;
    }
    void Advance(int64_t ns) { now_ += ns; }

private:
    int64_t now_ = 0;
};

} // namespace zk
