/*
 * Runs the built qorvik program end to end against two pseudo terminals joined by socat. TChild
 * starts a process with its console redirected to files and stops it when it goes out of scope.
 * SetUp starts socat, waits for both terminal links and opens the board end raw and non-blocking.
 * Run starts qorvik on the loader end with the given console input and reads the board end. It
 * returns the exit code, the console output and the bytes received. The expected bytes come from
 * srec_cat or are built in the test, and socat and srec_cat must both be installed.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Passing environ lets the child inherit the test's environment, including the PATH that
// posix_spawnp searches.
extern char** environ;

namespace qorvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A started program, stopped and reaped when it goes out of scope.
class TChild {
public:
    TChild() = default;
    TChild(const std::vector<std::string>& argv, const fs::path& input, const fs::path& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdin is read from input, its stdout replaces output, and stderr is a copy
        // of stdout, so both end up in one file.
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        // The strings in argv outlive the spawn, so their buffers stay valid while the child is
        // started.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        error_ = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // A failed spawn marks the child as not running, so the destructor neither kills nor
        // waits.
        if (error_ != 0) pid_ = -1;
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    // The process is stopped and then reaped with a blocking wait, so no zombie is left. A child
    // already reaped by Exited is skipped.
    ~TChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool Running() const { return pid_ > 0; }
    int Error() const { return error_; }

    // The exit code once the program has ended.
    std::optional<int> Exited() {
        int status = 0;
        // WNOHANG makes this return at once while the program is still running.
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        // Clearing pid_ stops the process from being waited for or signalled a second time.
        pid_ = -1;
        // A program killed by a signal reports 128 plus the signal number, so SIGTERM (15) gives
        // 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int error_ = 0;
};

struct TRunResult {
    std::optional<int> ExitCode;
    std::string Output;
    std::vector<uint8_t> Received;
};

// socat joins two pseudo terminals; qorvik sends to one end, the test reads the other.
class LoaderCrossCheckTest : public testing::Test {
protected:
    void SetUp() override {
        board_ = dir_ / "board";
        loader_ = dir_ / "loader";
        // Each link option makes socat create a symlink at that path to its pseudo terminal.
        socat_ = std::make_unique<TChild>(
            std::vector<std::string>{"socat", "pty,raw,echo=0,link=" + loader_.string(),
                                     "pty,raw,echo=0,link=" + board_.string()},
            "/dev/null", dir_ / "socat.log");
        ASSERT_TRUE(socat_->Running()) << "socat: " << std::strerror(socat_->Error());
        const auto deadline = Clock::now() + 10s;
        // Checks every 20 ms, for up to 10 s. If socat exits early, the test fails and shows
        // socat's log.
        while (!(fs::exists(board_) && fs::exists(loader_)) && Clock::now() < deadline) {
            ASSERT_FALSE(socat_->Exited()) << test::ReadFile(dir_ / "socat.log");
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(fs::exists(board_) && fs::exists(loader_)) << "socat made no terminals";
        // O_NOCTTY keeps the test from taking this terminal as its controlling terminal, and
        // O_NONBLOCK keeps read from ever stalling.
        boardFd_ = ::open(board_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(boardFd_, 0) << std::strerror(errno);
        termios tio{};
        ASSERT_EQ(::tcgetattr(boardFd_, &tio), 0);
        ::cfmakeraw(&tio);
        ASSERT_EQ(::tcsetattr(boardFd_, TCSANOW, &tio), 0);
    }
    void TearDown() override {
        if (boardFd_ >= 0) ::close(boardFd_);
        // Resetting socat_ stops socat through TChild's destructor, after the board end is closed.
        socat_.reset();
    }

    // Runs qorvik with Input as its console and collects what reaches the board.
    TRunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        TRunResult result;
        test::WriteFile(dir_ / "input.txt", input);
        std::vector<std::string> argv{QORVIK_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        TChild qorvik(argv, dir_ / "input.txt", dir_ / "output.txt");
        if (!qorvik.Running()) {
            ADD_FAILURE() << QORVIK_BINARY << ": " << std::strerror(qorvik.Error());
            return result;
        }
        // The run takes some five seconds of waits; a quiet half second after its end closes the reading.
        const auto deadline = Clock::now() + 60s;
        auto quietSince = Clock::now();
        while (Clock::now() < deadline) {
            // Exited reaps the process only once, so its first result is kept.
            if (!result.ExitCode) result.ExitCode = qorvik.Exited();
            pollfd p{boardFd_, POLLIN, 0};
            // The 50 ms poll timeout sets the pace of the loop.
            if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                uint8_t buffer[4096];
                const ssize_t n = ::read(boardFd_, buffer, sizeof buffer);
                if (n > 0) {
                    result.Received.insert(result.Received.end(), buffer, buffer + n);
                    quietSince = Clock::now();
                    // While data is still arriving, the end check is skipped.
                    continue;
                }
            }
            // The loop stops only when qorvik has exited and the board has been quiet for 500 ms,
            // because bytes may still sit in the terminal after the program ends.
            if (result.ExitCode && Clock::now() - quietSince > 500ms) break;
        }
        EXPECT_TRUE(result.ExitCode) << "qorvik did not end";
        result.Output = test::ReadFile(dir_ / "output.txt");
        return result;
    }

    std::string Header(const fs::path& file, const char* baud) const {
        return "File Name: " + file.string() + "\nBaud Rate: " + baud + "\n";
    }

    test::TTempFolder temp_;
    const fs::path dir_ = temp_.Path();
    fs::path board_, loader_;
    std::unique_ptr<TChild> socat_;
    // -1 marks the board end as not opened, so TearDown does not close it.
    int boardFd_ = -1;
};

TEST_F(LoaderCrossCheckTest, BinaryImageReachesTheBoard) {
    std::mt19937 random(7);
    std::string image(3000, '\0');
    unsigned sum = 0;
    for (char& c : image) {
        c = static_cast<char>(random());
        sum += static_cast<uint8_t>(c);
    }
    const fs::path file = dir_ / "Image.BIN";
    test::WriteFile(file, image);

    TRunResult run = Run({"-b", "-COM", loader_.string(), "115200", file.string()});
    EXPECT_EQ(run.ExitCode, 0);
    // The last byte is the negated sum of the image, taken modulo 256.
    EXPECT_EQ(run.Received, test::Bytes(image + static_cast<char>(-sum & 0xFF)));
    // 3001 bytes go in blocks of 150: twenty-one dots.
    EXPECT_EQ(run.Output, Header(file, "115200") + "\n: binarry format \r\ntransfer into the device, COM port " +
                              loader_.string() + "\nReset device\nWaiting bootloader start\nTransfer data\n" +
                              std::string(21, '.') + "\n");
}

TEST_F(LoaderCrossCheckTest, HexImageReachesTheBoardAndTheProgramFile) {
    const fs::path hex = dir_ / "Board.Hex";
    const fs::path plain = dir_ / "plain.bin";
    const fs::path withSum = dir_ / "sum.bin";
    ASSERT_TRUE(test::Shell("srec_cat -generate 0x20 0x100 -repeat-string Vantrel -generate 0xFF00 0x10100 "
                            "-repeat-data 1 2 3 5 8 13 -o " + test::Quoted(hex) + " -intel"));
    // The extended address record makes sure that addresses above 0xFFFF are really exercised.
    ASSERT_NE(test::ReadFile(hex).find(":020000040001F9"), std::string::npos) << "an extended address record";
    ASSERT_TRUE(test::Shell("srec_cat " + test::Quoted(hex) + " -intel -fill 0xFF 0 0x10100 -o " +
                            test::Quoted(plain) + " -binary"));
    ASSERT_TRUE(test::Shell("srec_cat " + test::Quoted(plain) + " -binary -checksum-negative-little-endian 0x10100 1 1 -o " +
                            test::Quoted(withSum) + " -binary"));

    TRunResult run = Run({"-H", "-com", loader_.string(), "9600", hex.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Received, test::Bytes(test::ReadFile(withSum)));
    EXPECT_EQ(test::ReadFile(dir_ / "Board.prg"), test::ReadFile(plain));
    // 65793 bytes go in blocks of 1024: sixty-five dots.
    EXPECT_TRUE(run.Output.ends_with("Transfer data\n" + std::string(65, '.') + "\n")) << run.Output;
}

TEST_F(LoaderCrossCheckTest, PromptedPortGetsTheLoneChecksumOfAnEmptyImage) {
    const fs::path hex = dir_ / "empty.hex";
    test::WriteFile(hex, ":00000001FF\r\n");
    // With no -COM, qorvik prompts for a port. The answer 0 brings a second prompt, and the loader
    // path is accepted.
    TRunResult run = Run({"-hs", hex.string()}, "0\n" + loader_.string() + "\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // An empty image sends only its checksum, 0x00.
    EXPECT_EQ(run.Received, (std::vector<uint8_t>{0x00}));
    EXPECT_EQ(run.Output, Header(hex, "9600") + "Select COM port > Select COM port > \nHEX-format\r\n"
                          "transfer into the device, COM port " + loader_.string() +
                          "\nReset device\nWaiting bootloader start\nTransfer data\n.\n");
}

} // namespace
} // namespace qorvik
