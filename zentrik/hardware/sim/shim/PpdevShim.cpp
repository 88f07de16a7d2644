// A stand-in for a parallel port with a chip on it, for tests: preloaded into a program
// (LD_PRELOAD), it answers open() of the port device and the ppdev ioctl()s with the
// simulated serial-programming chip, and counts the program's sleeps and monotonic clock
// in the chip's virtual time. Settings come from the environment:
//   ZK_SIM_CHIP    the chip's name (required)
//   ZK_SIM_STATE   the file that keeps its memories between processes
//   ZK_SIM_DEVICE  the device path to answer (default /dev/parport0)
//   ZK_SIM_REPORT  a file that receives the virtual time in nanoseconds at the end
//   ZK_SIM_SERIAL  when set, the device is a serial port whose modem lines carry the chip's
//                  lines instead (DTR RESET, RTS SCK, TXD by break MOSI, CTS MISO), for
//                  programs that bit-bang a serial port
#include "common/FileWrite.h"
#include "zentrik/hardware/sim/SimTarget.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct TShim {
    zk::TVirtualClock Clock;
    std::unique_ptr<zk::TSimTarget> Target;
    std::string Device = "/dev/parport0";
    std::string State;
    std::string Report;
    int Fd = -1;
    bool Failed = false;
    bool Serial = false;
    int Modem = 0;
    bool Break = false;

    TShim() {
        if (const char* device = std::getenv("ZK_SIM_DEVICE")) Device = device;
        if (const char* state = std::getenv("ZK_SIM_STATE")) State = state;
        if (const char* report = std::getenv("ZK_SIM_REPORT")) Report = report;
        Serial = std::getenv("ZK_SIM_SERIAL") != nullptr;
        const char* chip = std::getenv("ZK_SIM_CHIP");
        const zk::TSimChipSpec* spec = chip ? zk::FindSimChip(chip) : nullptr;
        if (!spec) {
            std::fprintf(stderr, "ppdev shim: ZK_SIM_CHIP names no simulated chip\n");
            Failed = true;
            return;
        }
        Target = std::make_unique<zk::TSimTarget>(*spec, Clock);
        try {
            if (!State.empty()) Target->LoadState(State);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ppdev shim: %s\n", error.what());
            Failed = true;
        }
    }

    // The modem lines as the chip's lines on the data port.
    void DriveSerialLines() {
        const int data = 0xF8 | ((Modem & TIOCM_DTR) ? 0x01 : 0) | (Break ? 0x02 : 0) | ((Modem & TIOCM_RTS) ? 0x04 : 0);
        Target->WriteData(static_cast<uint8_t>(data));
    }

    int SerialControl(unsigned long request, void* argument) {
        int* lines = static_cast<int*>(argument);
        switch (request) {
        case TIOCMGET:
            *lines = Modem & ~TIOCM_CTS;
            if (Target->ReadStatus() & 0x40) *lines |= TIOCM_CTS;
            return 0;
        case TIOCMSET: Modem = *lines; break;
        case TIOCMBIS: Modem |= *lines; break;
        case TIOCMBIC: Modem &= ~*lines; break;
        case TIOCSBRK: Break = true; break;
        case TIOCCBRK: Break = false; break;
        default: return 0;
        }
        DriveSerialLines();
        return 0;
    }

    void Save() {
        if (!Target || Failed) return;
        try {
            Target->Complete();
            if (!State.empty()) {
                zk::TFileGroup state;
                Target->SaveState(state, State);
                state.Commit();
            }
            if (!Report.empty()) {
                if (FILE* out = std::fopen(Report.c_str(), "w")) {
                    std::fprintf(out, "%lld\n", static_cast<long long>(Clock.NowNs()));
                    std::fclose(out);
                }
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ppdev shim: %s\n", error.what());
        }
    }
};

TShim& Shim() {
    static TShim shim;
    return shim;
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsPort(const char* path) { return path && Shim().Device == path; }

int OpenPort() {
    TShim& shim = Shim();
    if (shim.Failed) {
        errno = EIO;
        return -1;
    }
    static const auto realOpen = Next<int (*)(const char*, int, ...)>("open");
    shim.Fd = realOpen("/dev/null", O_RDWR | O_CLOEXEC);
    return shim.Fd;
}

void Sleep(int64_t ns) { Shim().Clock.SleepNs(ns); }

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    if (IsPort(path)) return OpenPort();
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    if (IsPort(path)) return OpenPort();
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    static const auto real = Next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    if (IsPort(path)) return OpenPort();
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

int close(int fd) {
    TShim& shim = Shim();
    if (fd >= 0 && fd == shim.Fd) {
        shim.Save();
        shim.Fd = -1;
    }
    static const auto real = Next<int (*)(int)>("close");
    return real(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    TShim& shim = Shim();
    if (fd < 0 || fd != shim.Fd) {
        static const auto real = Next<int (*)(int, unsigned long, ...)>("ioctl");
        return real(fd, request, argument);
    }
    if (shim.Serial) return shim.SerialControl(request, argument);
    unsigned char* byte = static_cast<unsigned char*>(argument);
    switch (request) {
    case PPWDATA:
        shim.Target->WriteData(*byte);
        break;
    case PPRDATA:
        *byte = shim.Target->ReadData();
        break;
    case PPRSTATUS:
        *byte = shim.Target->ReadStatus();
        break;
    case PPRCONTROL:
        *byte = 0;
        break;
    case PPCLAIM:
        shim.Target->Claim();
        break;
    default:
        break;
    }
    return 0;
}

int tcgetattr(int fd, struct termios* mode) {
    if (fd >= 0 && fd == Shim().Fd) {
        *mode = {};
        return 0;
    }
    static const auto real = Next<int (*)(int, struct termios*)>("tcgetattr");
    return real(fd, mode);
}

int tcsetattr(int fd, int actions, const struct termios* mode) {
    if (fd >= 0 && fd == Shim().Fd) return 0;
    static const auto real = Next<int (*)(int, int, const struct termios*)>("tcsetattr");
    return real(fd, actions, mode);
}

int usleep(useconds_t us) {
    Sleep(int64_t{us} * 1000);
    return 0;
}

int nanosleep(const struct timespec* request, struct timespec* remaining) {
    Sleep(int64_t{request->tv_sec} * 1'000'000'000 + request->tv_nsec);
    if (remaining) *remaining = {};
    return 0;
}

int clock_nanosleep(clockid_t, int flags, const struct timespec* request, struct timespec* remaining) {
    int64_t ns = int64_t{request->tv_sec} * 1'000'000'000 + request->tv_nsec;
    if (flags & TIMER_ABSTIME) ns -= Shim().Clock.NowNs();
    Sleep(ns);
    if (remaining) *remaining = {};
    return 0;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    if (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW) {
        const int64_t ns = Shim().Clock.NowNs();
        now->tv_sec = ns / 1'000'000'000;
        now->tv_nsec = ns % 1'000'000'000;
        return 0;
    }
    static const auto real = Next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    return real(clock, now);
}

} // extern "C"

namespace {
// A program that ends without closing the port still keeps the chip's memories.
struct TSaveAtExit {
    ~TSaveAtExit() {
        if (Shim().Fd >= 0) Shim().Save();
    }
} saveAtExit;
} // namespace
