#include "Transfer.h"

#include "LoaderError.h"

#include <algorithm>
#include <thread>

namespace qorvik {

using namespace std::chrono_literals;

void TSystemClock::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

size_t BlockSize(size_t total) {
    return std::clamp<size_t>(total / 20, 32, 1024);
}

void ResetBoard(ISerialPort& port, IClock& clock, std::ostream& out) {
    out << "Reset device" << std::endl;
    port.SetDtr(true);
    clock.Sleep(500ms);
    port.SetDtr(false);
    out << "Waiting bootloader start" << std::endl;
    clock.Sleep(4000ms);
}

void SendImage(ISerialPort& port, const std::vector<uint8_t>& data, const std::string& portName, std::ostream& out) {
    out << "Transfer data" << std::endl;
    const size_t block = BlockSize(data.size());
    for (size_t pos = 0; pos < data.size(); pos += block) {
        const size_t length = std::min(block, data.size() - pos);
        if (port.Write(data.data() + pos, length) != length) {
            // End the line of dots so that the error gets a line of its own.
            out << '\n';
            throw ELoaderError(portName + " write error ");
        }
        out << '.' << std::flush;
    }
    out << '\n';
}

} // namespace qorvik
