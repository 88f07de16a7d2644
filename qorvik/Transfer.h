#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qorvik {

// The board's serial line as the transfer sees it.
class ISerialPort {
public:
    virtual ~ISerialPort() = default;
    virtual void SetDtr(bool on) = 0;
    // Returns how many bytes went out before the write time-out; fewer than Size is a failure.
    virtual size_t Write(const uint8_t* data, size_t size) = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

class TSystemClock : public IClock {
public:
    void Sleep(std::chrono::milliseconds duration) override;
};

// The transfer's block: a twentieth of the whole, from 32 to 1024 bytes.
size_t BlockSize(size_t total);

// Pulses DTR to reset the board and waits for its bootloader.
void ResetBoard(ISerialPort& port, IClock& clock, std::ostream& out);

// Sends Data block by block, a dot after each; a short write raises
// PortName + " write error ".
void SendImage(ISerialPort& port, const std::vector<uint8_t>& data, const std::string& portName, std::ostream& out);

} // namespace qorvik
