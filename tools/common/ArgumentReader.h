#pragma once
#include <stdexcept>
#include <string>

namespace zk::tools {

// Walks a driver's command line; an option takes its value from the argument after it.
class TArgumentReader {
public:
    TArgumentReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

    // Moves to the next argument; false when none is left.
    bool Next() {
        if (index_ + 1 >= argc_) return false;
        current_ = argv_[++index_];
        return true;
    }
    const std::string& Current() const { return current_; }

    // The value of the current option.
    std::string Value() {
        if (index_ + 1 >= argc_) throw std::invalid_argument(current_ + " needs a value");
        return argv_[++index_];
    }

private:
    int argc_;
    char** argv_;
    int index_ = 0;
    std::string current_;
};

} // namespace zk::tools
