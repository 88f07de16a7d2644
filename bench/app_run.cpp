// app-run: the simulator run of the main window, offscreen: an Intel HEX image run through
// the AVR family's TDebug, its debug host and the window's message pump, as Run does it.
// With --windows every debug window of the chip is open during the run. Prints the
// instructions per second as zentrik-sim does.
// usage: app-run [--windows] CHIP HEX STOPWORDADDRESS
#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/simulator/HexImage.h"
#include "zentrik/simulator/ui/DbgWindows.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Every window whose menu item the bound chip shows.
void ShowEveryWindow(zk::TDbgWindows& windows) {
    for (int slot = 0; slot < static_cast<int>(zk::TDbgSlot::Count); ++slot)
        for (zk::TCustomDbgForm* window : windows.Windows(static_cast<zk::TDbgSlot>(slot)))
            if (window->MenuItem->isVisible()) window->MenuItem->trigger();
}

} // namespace

int main(int argc, char** argv) {
    const bool windows = argc > 1 && std::strcmp(argv[1], "--windows") == 0;
    if (windows) {
        --argc;
        ++argv;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: app-run [--windows] CHIP HEX STOPWORDADDRESS\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    zk::TZentrikApplication app;
    if (!app.Chip().Load(std::string(argv[1]))) return 1;
    zk::TDebug& debug = app.Family().Debug();
    zk::LoadHexImage(std::filesystem::path(argv[2]), app.Chip().Model.Pgm);
    app.Family().OpenSimulator();
    if (windows) {
        app.Window().show();
        ShowEveryWindow(app.DebugWindows());
        QCoreApplication::processEvents();
    }
    debug.StopAddress = static_cast<int32_t>(std::strtol(argv[3], nullptr, 10));
    const auto begin = std::chrono::steady_clock::now();
    app.Family().RunSimulator();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("pc=0x%04x\ninstructions=%llu\ncycles=%llu\n", debug.CPU().PC,
                static_cast<unsigned long long>(debug.Instructions),
                static_cast<unsigned long long>(debug.CyclesFromStart()));
    std::fprintf(stderr, "time=%.3f s\ninstructions_per_second=%.0f\n", seconds,
                 seconds > 0 ? static_cast<double>(debug.Instructions) / seconds : 0.0);
    return debug.StoppedByError ? 2 : 0;
}
