#pragma once
#include <string>

namespace zk {

// The system's text of an error number (UTF-8) in the interface's language, 'E' or 'R'.
// The errors a user meets opening a device or a file (no such file or device, no
// permission, not the kind of device expected, busy) have Russian texts of their own;
// every other one reads as the system gives it.
std::string SystemErrorText(int error, char language);

} // namespace zk
