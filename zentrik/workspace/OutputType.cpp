#include "OutputType.h"

#include <algorithm>
#include <array>

namespace zk {

const std::string& OutputTypeName(int32_t type) {
    static const std::array<std::string, kOutputTypeCount> names = {"Binary", "Intel HEX", "General"};
    return names[static_cast<size_t>(std::clamp(type, 0, kOutputTypeCount - 1))];
}

int32_t ReadOutputType(IOutputTypeSettings& settings) {
    const std::optional<int64_t> stored = settings.Read();
    if (!stored) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(*stored, 0, kOutputTypeCount - 1));
}

} // namespace zk
