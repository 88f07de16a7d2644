#include "CommandLine.h"

#include "LoaderError.h"
#include "Text.h"

namespace qorvik {

namespace {

[[noreturn]] void InvalidParameter(const std::string& text) {
    throw ELoaderError("Invalid parameter: " + text);
}

std::optional<TMode> ModeOption(const std::string& option) {
    if (option == "-H") return TMode{true, true, true};
    if (option == "-B") return TMode{false, true, false};
    if (option == "-HC") return TMode{true, false, true};
    if (option == "-HS") return TMode{true, true, false};
    return std::nullopt;
}

// Arguments past the end read as empty texts.
std::string Argument(const std::vector<std::string>& args, size_t index) {
    return index < args.size() ? args[index] : std::string();
}

} // namespace

std::string TPortChoice::Name() const {
    return Device.empty() ? "COM" + std::to_string(Number) : Device;
}

std::string TPortChoice::Shown() const {
    return Device.empty() ? std::to_string(Number) : Device;
}

const std::vector<std::string>& UsageLines() {
    static const std::vector<std::string> lines = {
        "Vantrel: program loader (win32).",
        "QORVIK.EXE  <-H | -HC | -HS | -B> [-COM <num> <speed> ]  <FileName>",
        "    -B : use <FileName> as binary file, transferr",
        "    -H : use <FileName> as HEX file, convert to binary, transferr",
        "    -HC: convert <FileName>-HEX file to binary only",
        "    -HS: transfer <FileName>-HEX file into only",
        "   -COM: <num>: com-port number (1 default), 0 - select",
        "         <speed>:transfer speed baud rate (9600 default)",
    };
    return lines;
}

std::optional<TPortChoice> ParsePort(const std::string& text) {
    if (auto number = WholeNumber(text)) return TPortChoice{*number, {}};
    if (text.find('/') != std::string::npos) return TPortChoice{0, text};
    return std::nullopt;
}

std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& args) {
    if (args.size() < 2) return std::nullopt;
    TCommandLine result;
    auto mode = ModeOption(UpperCase(args[0]));
    if (!mode) InvalidParameter(args[0]);
    result.Mode = *mode;

    const std::string second = UpperCase(args[1]);
    if (second.empty() || second[0] != '-') {
        // Kept as typed: file systems here tell letter cases apart.
        result.FileName = args[1];
    } else {
        if (second != "-COM") InvalidParameter(second);
        const std::string speed = Argument(args, 3);
        auto baud = WholeNumber(speed);
        if (!baud) InvalidParameter(speed);
        result.BaudRate = *baud;
        const std::string portText = Argument(args, 2);
        auto port = ParsePort(portText);
        if (!port) InvalidParameter(portText);
        result.Port = *port;
        result.FileName = Argument(args, 4);
    }
    if (result.FileName.empty()) InvalidParameter("File name");
    return result;
}

} // namespace qorvik
