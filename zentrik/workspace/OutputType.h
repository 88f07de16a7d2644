#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zk {

// The format of the program and EEPROM images: 0 "Binary", 1 "Intel HEX", 2 "General".
constexpr int32_t kOutputTypeCount = 3;
const std::string& OutputTypeName(int32_t type);

// Where "Type of output file" of the "General" group is kept: the program's settings, or a
// test's.
class IOutputTypeSettings {
public:
    virtual ~IOutputTypeSettings() = default;
    // The stored number; nothing when the value is missing or no whole number.
    virtual std::optional<int64_t> Read() = 0;
    // Creates the value when it is missing.
    virtual void Write(int32_t type) = 0;
};

// The stored type pulled into 0..2; 0 when nothing usable is stored.
int32_t ReadOutputType(IOutputTypeSettings& settings);

} // namespace zk
