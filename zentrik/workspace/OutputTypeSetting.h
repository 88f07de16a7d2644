#pragma once
#include <algorithm>
#include <optional>

namespace zk {

// The type of the image files, kept in Zentrik's settings: 0 binary, 1 Intel HEX, 2 general.
inline constexpr const char* kOutputTypeKey = "General/Type of output file";

// A missing value is 0; one beyond the types is pulled to the nearest.
inline int ClampOutputType(std::optional<long long> stored) {
    return stored ? static_cast<int>(std::clamp(*stored, 0LL, 2LL)) : 0;
}

} // namespace zk
