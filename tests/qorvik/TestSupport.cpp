#include "TestSupport.h"

#include "qorvik/LoaderError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qorvik::test {

namespace fs = std::filesystem;

fs::path FreshFolder(const std::string& name) {
    fs::path dir = fs::path(testing::TempDir()) / ("qorvik_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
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
