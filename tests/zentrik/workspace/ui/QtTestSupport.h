#pragma once
#include <filesystem>
#include <string>

namespace zk::test {

// Exit code and everything the command wrote to stdout and stderr.
struct TCommandResult {
    int ExitCode = -1;
    std::string Output;
};
TCommandResult RunCommand(const std::string& command);

// Arguments quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

} // namespace zk::test
