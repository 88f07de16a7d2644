#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qorvik {

struct TMode {
    bool HexInput = false;
    bool Transfer = false;
    bool WriteProgram = false;
};

// The serial port: "COM n" by its number, or a device path given in its place.
// Number 0 and no device means the port is still to be asked for.
struct TPortChoice {
    int Number = 0;
    std::string Device;

    bool Chosen() const { return Number != 0 || !Device.empty(); }
    // The port's name for opening and for messages: "COM5" or the device path.
    std::string Name() const;
    // The number, or the device path, as the progress line shows it.
    std::string Shown() const;
};

struct TCommandLine {
    TMode Mode;
    TPortChoice Port;
    int BaudRate = 9600;
    std::string FileName;
};

// The lines printed when the command line holds too few arguments.
const std::vector<std::string>& UsageLines();

// Args are the arguments after the program name. Nothing when there are fewer than two:
// the caller prints the usage. A bad argument raises "Invalid parameter: ...".
std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& args);

// A port number, or a device path (a text holding "/"); nothing for anything else.
std::optional<TPortChoice> ParsePort(const std::string& text);

} // namespace qorvik
