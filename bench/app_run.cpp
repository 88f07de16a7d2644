// app-run: the simulator run of the main window, offscreen: an Intel HEX image run through
// the AVR family's TDebug, its debug host and the window's message pump, as Run does it.
// Prints the instructions per second as zentrik-sim does.
// usage: app-run CHIP HEX STOPWORDADDRESS
#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/simulator/HexImage.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: app-run CHIP HEX STOPWORDADDRESS\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    zk::TZentrikApplication app;
    if (!app.Chip().Load(std::string(argv[1]))) return 1;
    zk::TDebug& debug = app.Family().Debug();
    zk::LoadHexImage(std::filesystem::path(argv[2]), app.Chip().Model.Pgm);
    app.Family().OpenSimulator();
    debug.StopAddress = static_cast<int32_t>(std::strtol(argv[3], nullptr, 10));
    const auto begin = std::chrono::steady_clock::now();
    app.Family().RunSimulator();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("pc=0x%04x\ninstructions=%llu\n", debug.CPU().PC, static_cast<unsigned long long>(debug.Instructions));
    std::fprintf(stderr, "time=%.3f s\ninstructions_per_second=%.0f\n", seconds,
                 seconds > 0 ? static_cast<double>(debug.Instructions) / seconds : 0.0);
    return debug.StoppedByError ? 2 : 0;
}
