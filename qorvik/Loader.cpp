#include "Loader.h"

#include "CommandLine.h"
#include "HexFile.h"
#include "ImageFile.h"
#include "LoaderError.h"
#include "Text.h"
#include "common/FileIdentity.h"
#include "common/FileRead.h"

namespace qorvik {

namespace {

using namespace std::chrono_literals;

TPortChoice AskForPort(TConsole console) {
    TPortChoice port;
    while (!port.Chosen()) {
        console.Out << "Select COM port > " << std::flush;
        std::string line;
        if (!std::getline(console.In, line)) {
            console.Out << '\n';
            throw ELoaderError("No COM port selected");
        }
        port = ParsePort(Trim(line)).value_or(TPortChoice{});
    }
    return port;
}

void Transfer(const std::vector<uint8_t>& data, const TCommandLine& command, TConsole console,
              const TPortOpener& openPort, IClock& clock) {
    const std::string name = command.Port.Name();
    std::unique_ptr<ISerialPort> port = openPort(name, command.BaudRate, console.Out);
    if (!port) throw ELoaderError(name + " open error ");
    // Whatever happens, give the last bytes time to leave before closing.
    try {
        ResetBoard(*port, clock, console.Out);
        SendImage(*port, data, name, console.Out);
    } catch (...) {
        clock.Sleep(1000ms);
        throw;
    }
    clock.Sleep(1000ms);
}

void Run(const TCommandLine& command, TConsole console, const TPortOpener& openPort, IClock& clock) {
    const TMode& mode = command.Mode;
    console.Out << "File Name: " << command.FileName << '\n' << "Baud Rate: " << command.BaudRate << '\n';

    std::string programFile;
    if (mode.WriteProgram) {
        programFile = ProgramFileName(command.FileName);
        if (zk::IsSameTarget(programFile, command.FileName))
            throw ELoaderError("Program file would replace the input file: " + programFile);
    }

    TCommandLine chosen = command;
    if (!chosen.Port.Chosen()) chosen.Port = AskForPort(console);

    console.Out << '\n' << (mode.HexInput ? "HEX-format" : ": binarry format ");
    if (mode.WriteProgram) console.Out << "\r\nconvert to binarry file " << programFile;
    if (mode.Transfer) console.Out << "\r\ntransfer into the device, COM port " << chosen.Port.Shown();
    console.Out << std::endl;

    // Its program file replaces no file the run reads.
    const zk::TInputRun run(command.FileName);
    std::vector<uint8_t> image = mode.HexInput ? ReadHexFile(command.FileName) : ReadBinaryFile(command.FileName);
    if (mode.WriteProgram) WriteProgramFile(programFile, image, command.FileName);
    AppendChecksum(image);
    if (mode.Transfer) Transfer(image, chosen, console, openPort, clock);
}

} // namespace

int QorvikMain(const std::vector<std::string>& args, TConsole console, const TPortOpener& openPort, IClock& clock) {
    try {
        auto command = ParseCommandLine(args);
        if (!command) {
            for (const std::string& line : UsageLines()) console.Out << line << '\n';
            console.Out.flush();
            return 0;
        }
        Run(*command, console, openPort, clock);
        console.Out.flush();
        return 0;
    } catch (const std::exception& e) {
        console.Out << e.what() << std::endl;
        return 1;
    }
}

} // namespace qorvik
