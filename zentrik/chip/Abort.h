#pragma once
#include <stdexcept>

namespace zk {

// A silent abort: the command ends without a further message, because the failing
// place has already been shown (or there is nothing to say).
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Abort") {}
};

} // namespace zk
