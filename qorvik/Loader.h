#pragma once
#include "Transfer.h"

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qorvik {

// Opens the named port at a baud rate; prints its own error line and gives nothing on failure.
using TPortOpener = std::function<std::unique_ptr<ISerialPort>(const std::string& name, int baudRate, std::ostream& out)>;

struct TConsole {
    std::istream& In;
    std::ostream& Out;
};

// The whole run for the arguments after the program name; returns the exit code.
int QorvikMain(const std::vector<std::string>& args, TConsole console, const TPortOpener& openPort, IClock& clock);

} // namespace qorvik
