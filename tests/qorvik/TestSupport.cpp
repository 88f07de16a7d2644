#include "TestSupport.h"

#include "qorvik/LoaderError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace qorvik::test {

namespace fs = std::filesystem;

TTempFolder::TTempFolder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::path(testing::TempDir()) / ("qorvik_" + std::string(test->test_suite_name()) + "_" + test->name() + "_" +
                                           std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TTempFolder::~TTempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELoaderError& e) {
        return e.what();
    }
    return "(no error)";
}

size_t TFakePort::Write(const uint8_t* data, size_t size) {
    const size_t taken = std::min(size, accepted_);
    accepted_ -= taken;
    log_.Sent.insert(log_.Sent.end(), data, data + taken);
    log_.Events.push_back("write " + std::to_string(size));
    return taken;
}

} // namespace qorvik::test
