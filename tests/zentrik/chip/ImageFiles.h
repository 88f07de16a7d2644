/*
 * File helpers for the chip tests: one returns a file's bytes as a string, the other gives a test
 * its own empty folder under the gtest temporary folder.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zk::test {

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A fresh, empty folder under the test temp folder.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("zk_chip_" + name);
    // Removing first clears whatever an earlier run left under the same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace zk::test
