#pragma once
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>

namespace zk::tools {

// Walks a driver's command line; an option takes its value from the argument after it.
// An option given twice is refused, save those that add to a list: of two values one
// would be lost without a word.
class TArgumentReader {
public:
    TArgumentReader(int argc, char** argv, std::initializer_list<std::string> repeatable = {})
        : argc_(argc), argv_(argv), repeatable_(repeatable) {}

    // Moves to the next argument; false when none is left.
    bool Next() {
        if (index_ + 1 >= argc_) return false;
        current_ = argv_[++index_];
        if (current_.size() > 1 && current_[0] == '-' && !repeatable_.contains(current_) &&
            !seen_.insert(current_).second)
            throw std::invalid_argument(current_ + " given twice");
        return true;
    }
    const std::string& Current() const { return current_; }

    // The current argument as the one file the command line names (What says which): an
    // unknown option, or a second file when one is Taken already, is refused.
    const std::string& File(bool taken, const std::string& what) const {
        if (!current_.empty() && current_[0] == '-') throw std::invalid_argument("unknown option " + current_);
        if (taken) throw std::invalid_argument("more than one " + what + " given");
        return current_;
    }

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
    std::set<std::string> repeatable_;
    std::set<std::string> seen_;
};

} // namespace zk::tools
