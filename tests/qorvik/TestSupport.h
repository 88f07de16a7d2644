#pragma once
#include "qorvik/Transfer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorvik::test {

// An empty folder of its own below the test temp folder.
std::filesystem::path FreshFolder(const std::string& name);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

std::vector<uint8_t> Bytes(const std::string& text);

// The message of the loader error Action raises, or "(no error)".
std::string ErrorText(const std::function<void()>& action);

// Records what the transfer does with the port and the clock, in order.
struct TEventLog {
    std::vector<std::string> Events;
    std::vector<uint8_t> Sent;
};

// Accepts Accepted bytes in all, then writes short.
class TFakePort : public ISerialPort {
public:
    explicit TFakePort(TEventLog& log, size_t accepted = SIZE_MAX) : log_(log), accepted_(accepted) {}
    ~TFakePort() override { log_.Events.push_back("close"); }
    void SetDtr(bool on) override { log_.Events.push_back(on ? "DTR on" : "DTR off"); }
    size_t Write(const uint8_t* data, size_t size) override;

private:
    TEventLog& log_;
    size_t accepted_;
};

class TFakeClock : public IClock {
public:
    explicit TFakeClock(TEventLog& log) : log_(log) {}
    void Sleep(std::chrono::milliseconds duration) override {
        log_.Events.push_back("sleep " + std::to_string(duration.count()));
    }

private:
    TEventLog& log_;
};

} // namespace qorvik::test
