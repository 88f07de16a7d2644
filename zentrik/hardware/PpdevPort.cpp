#include "PpdevPort.h"

#include "common/CodePage.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace zk {

namespace {

// The system's words in the interface's language, as the message tables speak it.
std::string ErrorText(int error) { return ReasonText(std::error_code(error, std::generic_category())); }

} // namespace

TPpdevPort::TPpdevPort(std::string device) : device_(std::move(device)) {
    const int fd = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    if (::ioctl(fd, PPCLAIM) != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    ::ioctl(fd, PPRELEASE);
    fd_ = fd;
}

TPpdevPort::~TPpdevPort() {
    if (fd_ < 0) return;
    if (claims_ > 0) ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
}

std::string TPpdevPort::Reason() const { return Ready() ? std::string() : DeviceText() + ErrorText(error_); }

std::string TPpdevPort::DeviceText() const { return CodePage::FromUtf8(device_) + ": "; }

void TPpdevPort::Control(unsigned long request, void* argument, const char* what) {
    if (fd_ < 0) throw EPortFailure(Reason());
    if (::ioctl(fd_, request, argument) != 0) throw EPortFailure(DeviceText() + what + ": " + ErrorText(errno));
}

void TPpdevPort::Claim() {
    if (claims_ == 0) Control(PPCLAIM, nullptr, "claim");
    ++claims_;
}

void TPpdevPort::Release() {
    if (claims_ == 0 || --claims_ > 0) return;
    ::ioctl(fd_, PPRELEASE);
}

void TPpdevPort::WriteData(uint8_t value) {
    unsigned char byte = value;
    Control(PPWDATA, &byte, "write");
}

uint8_t TPpdevPort::ReadData() {
    unsigned char byte = 0;
    Control(PPRDATA, &byte, "read");
    return byte;
}

uint8_t TPpdevPort::ReadStatus() {
    unsigned char byte = 0;
    Control(PPRSTATUS, &byte, "read status");
    return byte;
}

} // namespace zk
