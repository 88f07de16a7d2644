#pragma once
#include "tests/support/TestFiles.h"
#include "zentrik/workspace/MessageExceptions.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

namespace zk::scanner_testing {

// What a scanner, expression or data-line call raised.
struct TRaised {
    bool Raised = false;
    EMessage::Table Source = EMessage::Table::None;
    int Index = -1;
    int Column = -1;
    std::string Text;
};

inline TRaised CatchMessage(const std::function<void()>& call) {
    TRaised raised;
    try {
        call();
    } catch (const EMessage& error) {
        raised = {true, error.Source(), error.Index(), error.Column(), error.what()};
    }
    return raised;
}

using test::FreshTestFolder;
using test::ReadFileBytes;
using test::WriteFileBytes;

// True when Program can be started; a cross-check fails (never skips) without it.
inline bool ToolAvailable(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command with Input on its standard input; gives its standard output.
// ExitCode receives the command's exit status.
inline std::string RunTool(const std::string& command, const std::string& input, int& exitCode) {
    namespace fs = std::filesystem;
    static int serial = 0;
    const fs::path base = fs::path(testing::TempDir()) / ("zk_tool_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    WriteFileBytes(base.string() + ".in", input);
    const std::string full = command + " <'" + base.string() + ".in' >'" + base.string() + ".out' 2>/dev/null";
    const int status = std::system(full.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string output = ReadFileBytes(base.string() + ".out");
    fs::remove(base.string() + ".in");
    fs::remove(base.string() + ".out");
    return output;
}

} // namespace zk::scanner_testing
