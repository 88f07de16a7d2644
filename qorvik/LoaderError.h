#pragma once
#include <stdexcept>

namespace qorvik {

// Every failure of a run: its text is printed as one line and the program exits with 1.
class ELoaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qorvik
