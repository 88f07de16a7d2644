#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zk::test {

// The user a test running as root becomes: nobody.
constexpr uid_t kPlainUser = 65534;
constexpr gid_t kPlainGroup = 65534;

// Runs Body in a child process as a plain user (nobody when the tests run as root, who may
// write any file) and returns what Body returned, or a line saying how the child ended. The
// folders given become the plain user's, so that it may make files in them. The child ends
// without running the parent's destructors.
inline std::string AsPlainUser(std::initializer_list<std::filesystem::path> folders, const std::function<std::string()>& body) {
    const bool root = ::geteuid() == 0;
    if (root)
        for (const std::filesystem::path& folder : folders)
            if (::chown(folder.c_str(), kPlainUser, kPlainGroup) != 0) return "cannot give " + folder.string() + " to nobody";
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kPlainGroup) != 0 || ::setuid(kPlainUser) != 0))
            result = "cannot become nobody";
        else
            result = body();
        for (std::size_t at = 0; at < result.size();) {
            const ssize_t written = ::write(channel[1], result.data() + at, result.size() - at);
            if (written <= 0) break;
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += "\nthe child ended with status " + std::to_string(status);
    return result;
}

} // namespace zk::test
