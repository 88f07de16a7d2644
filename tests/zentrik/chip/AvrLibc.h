#pragma once
// avr-libc's device headers through avr-gcc: register addresses and bit values of a real
// mcu, shared by the cross-checks that compare the chip files and the generated code.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zk::test {

struct TCommandResult {
    int Status = -1;
    std::string Output;
};

// A file name of this process: other builds may run the same tests at the same time.
std::filesystem::path TempFile(const std::string& name);
// Runs a shell command with Input on its standard input; standard error joins the output.
TCommandResult RunCommand(const std::string& command, const std::string& input = {});

class TAvrLibc {
public:
    // The definitions of avr/io.h and avr/lock.h for Mcu, evaluated.
    explicit TAvrLibc(const std::string& mcu);
    // The same, read once per process: each reading runs the AVR compiler twice.
    static const TAvrLibc& Of(const std::string& mcu);

    std::optional<long long> Value(const std::string& name) const {
        const auto it = values_.find(name);
        return it == values_.end() ? std::nullopt : std::optional<long long>(it->second);
    }
    long long Require(const std::string& name) const {
        const auto value = Value(name);
        EXPECT_TRUE(value.has_value()) << name;
        return value.value_or(-1);
    }
    const std::map<std::string, long long>& Registers() const { return registers_; }
    // 16-bit SFR name -> data address of its low byte.
    const std::map<std::string, long long>& WideRegisters() const { return wideRegisters_; }
    const std::map<std::string, long long>& Values() const { return values_; }
    // Vector numbers of every NAME_vect defined as _VECTOR(n).
    std::set<long long> VectorNumbers() const {
        static const std::regex vector(R"(_VECTOR\((\d+)\))");
        std::set<long long> numbers;
        for (const auto& [name, body] : raw_) {
            std::smatch m;
            if (std::regex_match(body, m, vector)) numbers.insert(std::stoll(m[1]));
        }
        return numbers;
    }

    // Names X of every X_vect defined as _VECTOR(Number).
    std::set<std::string> VectorNames(long long number) const {
        static const std::regex vector(R"((\w+)_vect)");
        std::set<std::string> names;
        for (const auto& [name, body] : raw_) {
            std::smatch m;
            if (std::regex_match(name, m, vector) && body == "_VECTOR(" + std::to_string(number) + ")")
                names.insert(m[1]);
        }
        return names;
    }

private:
    std::map<std::string, std::string> raw_;
    std::map<std::string, long long> registers_;      // 8-bit SFR name -> data address
    std::map<std::string, long long> wideRegisters_;
    std::map<std::string, long long> values_;
};

} // namespace zk::test
