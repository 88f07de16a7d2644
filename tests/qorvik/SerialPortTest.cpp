#include "qorvik/SerialPort.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace qorvik {
namespace {

using namespace std::chrono_literals;

TEST(SerialPortTest, PortNamesToDevices) {
    struct Case {
        const char* name;
        const char* device;
    } cases[] = {
        {"COM1", "/dev/ttyS0"},  {"com12:", "/dev/ttyS11"},      {" COM3 ", "/dev/ttyS2"},
        {"COM0", ""},            {"COM-2", ""},                  {"/dev/ttyUSB0:", "/dev/ttyUSB0"},
        {"/dev/pts/3", "/dev/pts/3"},
    };
    for (const Case& c : cases) EXPECT_EQ(PortDeviceName(c.name), c.device) << c.name;
}

// A pseudo terminal: the port opens its slave side, the test reads the master side.
class SerialPortPtyTest : public testing::Test {
protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0) << std::strerror(errno);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slave_ = ::ptsname(master_);
    }
    void TearDown() override {
        if (master_ >= 0) ::close(master_);
    }

    std::string Drain() {
        std::string received;
        char buffer[4096];
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, 200) > 0) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<size_t>(n));
        }
        return received;
    }

    int master_ = -1;
    std::string slave_;
};

TEST_F(SerialPortPtyTest, OpensRawAtTheBaudRateAndSends) {
    std::ostringstream out;
    auto port = TSerialPort::Open(slave_ + ":", 115200, out);
    ASSERT_TRUE(port) << out.str();
    EXPECT_EQ(out.str(), "");

    termios tio{};
    ASSERT_EQ(::tcgetattr(master_, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t{B115200});
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | INPCK | ICRNL), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);

    // A pseudo terminal has no DTR line; the request is skipped.
    port->SetDtr(true);
    port->SetDtr(false);
    const std::string bytes("\x00\r\n\x11\x13\xFF", 6);
    EXPECT_EQ(port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bytes.size());
    EXPECT_EQ(Drain(), bytes) << "bytes pass unchanged";
}

TEST_F(SerialPortPtyTest, PortIsForThisProgramAlone) {
    std::ostringstream out;
    auto first = TSerialPort::Open(slave_, 9600, out);
    ASSERT_TRUE(first) << out.str();
    auto second = TSerialPort::Open(slave_, 9600, out);
    EXPECT_FALSE(second);
    EXPECT_EQ(out.str().rfind("Error at opening port " + slave_ + "\r", 0), 0u) << out.str();
    first.reset();
    out.str("");
    EXPECT_TRUE(TSerialPort::Open(slave_, 9600, out)) << "free again once closed: " << out.str();
}

TEST_F(SerialPortPtyTest, OpenFailuresPrintTheSystemError) {
    test::TTempFolder temp;
    const std::filesystem::path dir = temp.Path();
    test::WriteFile(dir / "plain", "x");
    struct Case {
        std::string name;
        int baud;
        int error;
    } cases[] = {
        {slave_, 12345, EINVAL},
        {slave_, 0, EINVAL},
        {(dir / "missing").string(), 9600, ENOENT},
        {(dir / "plain").string(), 9600, ENOTTY},
        {"COM0", 9600, ENOENT},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        EXPECT_FALSE(TSerialPort::Open(c.name, c.baud, out)) << c.name;
        EXPECT_EQ(out.str(), "Error at opening port " + c.name + "\r" + std::to_string(c.error) + ": " +
                                 std::strerror(c.error) + "\n");
    }
    std::ostringstream out;
    EXPECT_TRUE(TSerialPort::Open(slave_, 9600, out)) << "a refused set-up leaves the port free: " << out.str();
}

TEST_F(SerialPortPtyTest, WriteThatTimesOutIsShort) {
    std::ostringstream out;
    auto port = TSerialPort::Open(slave_, 9600, out);
    ASSERT_TRUE(port) << out.str();
    port->SetWriteTimeouts(0ms, 200ms);
    // Nobody reads the other side, so the line's buffer fills up.
    const std::vector<uint8_t> data(8 << 20, 0x5A);
    const size_t written = port->Write(data.data(), data.size());
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, data.size());
    EXPECT_EQ(Drain().size(), written) << "what the port reports is what went out";
}

} // namespace
} // namespace qorvik
