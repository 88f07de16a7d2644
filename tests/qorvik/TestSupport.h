#pragma once
#include "qorvik/Transfer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qorvik::test {

// An empty folder of the running test's own below the test temp folder, removed at the end.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

std::vector<uint8_t> Bytes(const std::string& text);

// Runs a shell command line; true when it exits with 0. The output goes to the test log.
bool Shell(const std::string& command);

// A path quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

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
