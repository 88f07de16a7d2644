#include "FileIdentity.h"

#include <system_error>

namespace zk {

namespace fs = std::filesystem;

bool IsSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

bool IsSameTarget(const fs::path& a, const fs::path& b) {
    if (IsSameFile(a, b)) return true;
    std::error_code error;
    const fs::path placeA = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error) return false;
    const fs::path placeB = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && placeA == placeB;
}

} // namespace zk
