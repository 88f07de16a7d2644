#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace zk::test {

// Runs a shell command: its exit status (-1 when it did not exit) and standard output.
struct TCommandRun {
    int Status = -1;
    std::string Output;
};

inline TCommandRun RunCommandStatus(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    TCommandRun run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) run.Output.append(buffer.data(), n);
    const int status = pclose(pipe.release());
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace zk::test
