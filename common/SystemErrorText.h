#pragma once
#include <string>
#include <system_error>

namespace zk {

// The system's text of an error number (UTF-8) in the interface's language, 'E' or 'R'.
// The errors a user meets opening a device or a file (no such file or device, no
// permission, not the kind of device expected, busy) have Russian texts of their own;
// every other one reads as the system gives it.
std::string SystemErrorText(int error, char language);
// The same for an error of any category: the system's as above, an input file refused for
// what it is in the language too, another category's as that category gives it.
std::string SystemErrorText(const std::error_code& error, char language);

} // namespace zk
