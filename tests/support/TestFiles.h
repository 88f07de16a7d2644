#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zk::test {

// A fresh, empty folder for the running test. CTest runs the tests of one binary
// in parallel processes, so the name carries the test's full name and the process.
inline std::filesystem::path FreshTestFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "zk_" + std::string(test ? test->test_suite_name() : "none") + "_" +
                       (test ? test->name() : "none") + "_" + std::to_string(::getpid());
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// While it lives, the process's umask is Mask.
class TUmask {
public:
    explicit TUmask(mode_t mask) : old_(::umask(mask)) {}
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;
    ~TUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// While it lives, a write that would make a file larger than Bytes fails (EFBIG). Tests
// run as root, who may write into any folder: this is a failure the system still gives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// The reading end of a FIFO, open before a writer comes, so that the writer's open waits
// for nothing; it holds up to 1 MiB until taken.
class TFifoReader {
public:
    explicit TFifoReader(const std::filesystem::path& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ >= 0) ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
    }
    TFifoReader(const TFifoReader&) = delete;
    TFifoReader& operator=(const TFifoReader&) = delete;
    ~TFifoReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    // What the writers have written so far.
    std::string Take() {
        std::string bytes;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
        return bytes;
    }

private:
    int fd_;
};

} // namespace zk::test
