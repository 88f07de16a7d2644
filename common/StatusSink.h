#pragma once
#include <string>

namespace zk {

// Where the core reports: the main window's status panel and the system beep.
// Windows implement it; tests collect what arrives.
class IStatusSink {
public:
    virtual ~IStatusSink() = default;
    virtual void Beep() = 0;
    // Texts are 8-bit Windows-1251; the empty text clears the panel.
    virtual void ShowStatusMessage(const std::string& text) = 0;
};

// A sink that drops everything, for headless drivers.
class TNullStatusSink final : public IStatusSink {
public:
    void Beep() override {}
    void ShowStatusMessage(const std::string&) override {}
};

} // namespace zk
