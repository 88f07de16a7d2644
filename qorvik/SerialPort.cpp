#include "SerialPort.h"

#include "Text.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qorvik {

namespace {

using Clock = std::chrono::steady_clock;

std::string PortName(const std::string& name) {
    std::string trimmed = Trim(name);
    if (!trimmed.empty() && trimmed.back() == ':') trimmed.pop_back();
    return trimmed;
}

bool BaudConstant(int baudRate, speed_t& speed) {
    static const struct {
        int Rate;
        speed_t Speed;
    } table[] = {
        {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
        {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& entry : table)
        if (entry.Rate == baudRate) {
            speed = entry.Speed;
            return true;
        }
    return false;
}

// Sets errno and returns false on failure.
bool Configure(int fd, int baudRate) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return false;
    speed_t speed;
    if (!BaudConstant(baudRate, speed)) {
        errno = EINVAL;
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // Nothing is read back from the board; a read would wait at most one second.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 10;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

void ReportOpenError(const std::string& name, int error, std::ostream& out) {
    out << "Error at opening port " << name << "\r" << error << ": " << std::strerror(error) << std::endl;
}

} // namespace

std::string PortDeviceName(const std::string& name) {
    const std::string trimmed = PortName(name);
    if (UpperCase(trimmed.substr(0, 3)) == "COM") {
        auto number = WholeNumber(Trim(trimmed.substr(3)));
        if (number) return *number >= 1 ? "/dev/ttyS" + std::to_string(*number - 1) : std::string();
    }
    return trimmed;
}

std::unique_ptr<TSerialPort> TSerialPort::Open(const std::string& name, int baudRate, std::ostream& out) {
    const std::string shown = PortName(name);
    const std::string device = PortDeviceName(name);
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ReportOpenError(shown, errno, out);
        return nullptr;
    }
    // TIOCEXCL keeps others from opening the line; the lock also holds against root.
    if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !Configure(fd, baudRate)) {
        const int error = errno;
        ::close(fd);
        ReportOpenError(shown, error, out);
        return nullptr;
    }
    std::unique_ptr<TSerialPort> port(new TSerialPort(fd));
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    return port;
}

TSerialPort::~TSerialPort() {
    ::close(fd_);
}

void TSerialPort::SetWriteTimeouts(std::chrono::milliseconds writePerByte, std::chrono::milliseconds writeConstant) {
    writePerByte_ = writePerByte;
    writeConstant_ = writeConstant;
}

void TSerialPort::SetDtr(bool on) {
    int line = TIOCM_DTR;
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

size_t TSerialPort::Write(const uint8_t* data, size_t size) {
    const auto deadline = Clock::now() + writeConstant_ + writePerByte_ * static_cast<long>(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 60000))) < 0 && errno != EINTR) break;
    }
    return done;
}

} // namespace qorvik
