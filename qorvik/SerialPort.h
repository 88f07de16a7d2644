#pragma once
#include "Transfer.h"

#include <memory>
#include <ostream>
#include <string>

namespace qorvik {

// The device behind a port name: "COM n" is /dev/ttyS(n-1), anything else is a device path.
// Surrounding blanks and a trailing ":" are dropped.
std::string PortDeviceName(const std::string& name);

// A serial line through termios, opened for this program alone.
class TSerialPort final : public ISerialPort {
public:
    // Opens and sets up the port: 8 data bits, no parity, one stop bit, raw, no flow control,
    // DTR and RTS off. On failure prints "Error at opening port ..." and gives nothing.
    static std::unique_ptr<TSerialPort> Open(const std::string& name, int baudRate, std::ostream& out);
    ~TSerialPort() override;
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // A write may take WriteConstant plus WritePerByte for each of its bytes.
    void SetWriteTimeouts(std::chrono::milliseconds writePerByte, std::chrono::milliseconds writeConstant);

    // Lines a device does not have (a pseudo terminal has no DTR) are left alone.
    void SetDtr(bool on) override;
    size_t Write(const uint8_t* data, size_t size) override;

private:
    explicit TSerialPort(int fd) : fd_(fd) {}
    int fd_;
    std::chrono::milliseconds writePerByte_{2};
    std::chrono::milliseconds writeConstant_{1000};
};

} // namespace qorvik
