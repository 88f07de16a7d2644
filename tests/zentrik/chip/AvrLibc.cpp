#include "AvrLibc.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace zk::test {

namespace {

// Integer constant expressions of the device headers after preprocessing: numbers,
// parentheses, casts to unsigned char, ~, << and |.
class THeaderExpression {
public:
    explicit THeaderExpression(std::string text) : text_(std::move(text)) {}
    std::optional<long long> Value() {
        const auto value = Or();
        Skip();
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void Skip() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }
    bool Take(std::string_view token) {
        Skip();
        if (text_.compare(at_, token.size(), token) != 0) return false;
        at_ += token.size();
        return true;
    }
    std::optional<long long> Or() {
        auto left = Shift();
        while (left && Take("|")) {
            const auto right = Shift();
            if (!right) return std::nullopt;
            *left |= *right;
        }
        return left;
    }
    std::optional<long long> Shift() {
        auto left = Unary();
        while (left && Take("<<")) {
            const auto right = Unary();
            if (!right) return std::nullopt;
            *left <<= *right;
        }
        return left;
    }
    std::optional<long long> Unary() {
        if (Take("~")) {
            const auto value = Unary();
            return value ? std::optional<long long>(~*value) : std::nullopt;
        }
        if (Take("(unsigned char)")) {
            const auto value = Unary();
            return value ? std::optional<long long>(*value & 0xFF) : std::nullopt;
        }
        if (Take("(")) {
            const auto value = Or();
            return Take(")") ? value : std::nullopt;
        }
        Skip();
        std::size_t used = 0;
        try {
            const long long value = std::stoll(text_.substr(at_), &used, 0);
            at_ += used;
            return value;
        } catch (...) {
            return std::nullopt;
        }
    }

    std::string text_;
    std::size_t at_ = 0;
};

} // namespace

// A file name of this process: other builds may run the same tests at the same time.
std::filesystem::path TempFile(const std::string& name) {
    return std::filesystem::path(testing::TempDir()) / ("zk_chip_" + std::to_string(getpid()) + "_" + name);
}

// Runs a shell command with Input on its standard input; standard error joins the output.
TCommandResult RunCommand(const std::string& command, const std::string& input) {
    const std::filesystem::path inputFile = TempFile("input");
    {
        std::ofstream out(inputFile, std::ios::binary);
        out << input;
    }
    TCommandResult result;
    FILE* pipe = popen((command + " < '" + inputFile.string() + "' 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) result.Output.append(buffer.data(), n);
    const int status = pclose(pipe);
    std::filesystem::remove(inputFile);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}


const TAvrLibc& TAvrLibc::Of(const std::string& mcu) {
    static std::map<std::string, std::unique_ptr<const TAvrLibc>> read;
    std::unique_ptr<const TAvrLibc>& libc = read[mcu];
    if (!libc) libc = std::make_unique<const TAvrLibc>(mcu);
    return *libc;
}

TAvrLibc::TAvrLibc(const std::string& mcu) {
    const TCommandResult defines = RunCommand("avr-gcc -mmcu=" + mcu + " -E -dM -x c -",
                                       "#include <avr/io.h>\n#include <avr/lock.h>\n#include <avr/sleep.h>\n");
    EXPECT_EQ(defines.Status, 0) << defines.Output;
    std::istringstream lines(defines.Output);
    const std::regex define(R"(#define (\w+) (.*))");
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, define)) {
            raw_[m[1]] = m[2];
            names.push_back(m[1]);
        }
    }
    // Expand every object-like macro through the preprocessor and evaluate it.
    std::string probe = "#include <avr/io.h>\n#include <avr/lock.h>\n#include <avr/sleep.h>\n#undef _SFR_IO8\n#undef _SFR_MEM8\n"
                        "#undef _SFR_IO16\n#undef _SFR_MEM16\n";
    for (const std::string& name : names) probe += "ZK_" + name + " " + name + "\n";
    const TCommandResult expanded = RunCommand("avr-gcc -mmcu=" + mcu + " -E -P -x c -", probe);
    EXPECT_EQ(expanded.Status, 0) << expanded.Output;
    std::istringstream values(expanded.Output);
    const std::regex entry(R"(ZK_(\w+) (.*))");
    const std::regex sfr(R"(_SFR_(IO|MEM)(8|16)\((0x[0-9A-Fa-f]+|\d+)\))");
    for (std::string line; std::getline(values, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, entry)) continue;
        const std::string name = m[1];
        const std::string body = m[2];
        std::smatch s;
        if (std::regex_match(body, s, sfr)) {
            const long long address = std::stoll(s[3], nullptr, 0) + (s[1] == "IO" ? 0x20 : 0);
            (s[2] == "8" ? registers_ : wideRegisters_)[name] = address;
        } else if (const auto value = THeaderExpression(body).Value()) {
            values_[name] = *value;
        }
    }
}

} // namespace zk::test
