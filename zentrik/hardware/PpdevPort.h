#pragma once
#include "PortIO.h"

#include <string>

namespace zk {

// The parallel port through the Linux ppdev driver: the device is opened once and claimed
// for the length of each run; no raw port access.
class TPpdevPort final : public IPortIO {
public:
    static constexpr const char* kDefaultDevice = "/dev/parport0";

    // Opens the device and claims it once to learn whether it can be used.
    explicit TPpdevPort(std::string device = kDefaultDevice);
    ~TPpdevPort() override;
    TPpdevPort(const TPpdevPort&) = delete;
    TPpdevPort& operator=(const TPpdevPort&) = delete;

    bool Ready() const override { return fd_ >= 0; }
    // "DEVICE: system error" when not ready (Windows-1251), in the language of the messages
    // in force when asked.
    std::string Reason() const override;
    // Claims nest: only the outermost claim and release reach the driver.
    void Claim() override;
    void Release() override;
    void WriteData(uint8_t value) override;
    uint8_t ReadData() override;
    uint8_t ReadStatus() override;

private:
    void Control(unsigned long request, void* argument, const char* what);
    std::string DeviceText() const;

    std::string device_;
    int error_ = 0;
    int fd_ = -1;
    int claims_ = 0;
};

} // namespace zk
