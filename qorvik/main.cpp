#include "qorvik/Loader.h"
#include "qorvik/SerialPort.h"

#include <iostream>

int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    qorvik::TSystemClock clock;
    auto openPort = [](const std::string& name, int baudRate, std::ostream& out) -> std::unique_ptr<qorvik::ISerialPort> {
        return qorvik::TSerialPort::Open(name, baudRate, out);
    };
    return qorvik::QorvikMain(args, {std::cin, std::cout}, openPort, clock);
}
