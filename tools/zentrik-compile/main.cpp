// zentrik-compile: compiles an algorithm project as the Compile command does, writes the
// images beside the project and prints the result text.
#include "common/FileRead.h"
#include "tools/common/ArgumentReader.h"
#include "tools/common/ProjectBuild.h"
#include "zentrik/hardware/MonitorChip.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// The window writes binary images when a project stores no type; this driver writes HEX.
const char* const usage =
    "usage: zentrik-compile PROJECT.alp [--chip NAME] [--output-type 0|1|2] [--on-chip-debug]\n"
    "  --output-type  0 binary (.bin), 1 Intel HEX (.hex), 2 general (.rom); 1 when not given\n";

struct TOptions {
    std::string Project;
    std::string Chip;
    zk::TOutputType OutputType = zk::TOutputType::IntelHex;
    bool OnChipDebug = false;
};

TOptions Parse(int argc, char** argv) {
    TOptions o;
    zk::tools::TArgumentReader args(argc, argv);
    while (args.Next()) {
        const std::string& arg = args.Current();
        if (arg == "--chip") {
            o.Chip = args.Value();
        } else if (arg == "--output-type") {
            const std::string type = args.Value();
            if (type != "0" && type != "1" && type != "2")
                throw std::invalid_argument("--output-type must be 0, 1 or 2");
            o.OutputType = static_cast<zk::TOutputType>(type[0] - '0');
        } else if (arg == "--on-chip-debug") {
            o.OnChipDebug = true;
        } else {
            o.Project = args.File(!o.Project.empty(), "project");
        }
    }
    if (o.Project.empty()) throw std::invalid_argument("no project given");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zentrik-compile: %s\n%s", error.what(), usage);
        return 2;
    }

    const zk::TInputRun run(options.Project);
    zk::tools::TProjectBuild build;
    zk::TMonitorChip monitor(build.Chip.Model);
    build.ChipLoaded = [&](const zk::TChip& chip) {
        monitor.ChipLoaded(chip);
        if (options.OnChipDebug && !monitor.HasMonitor())
            throw zk::tools::EBuildError(options.Project, 0, 0, chip.Name + " has no on-chip monitor");
    };
    try {
        build.Build(options.Project, options.Chip, options.OutputType, options.OnChipDebug ? &monitor : nullptr);
    } catch (const zk::tools::EBuildError& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
    // Stop points that cannot take a call, each with its reason.
    for (const zk::TInactiveStop& stop : monitor.InactiveStops)
        std::fprintf(stderr, "warning: %s\n", zk::CodePage::ToUtf8(zk::InactiveStopText(stop)).c_str());
    std::printf("%s\n", zk::CodePage::ToUtf8(build.Compiler.ResultText()).c_str());
    return 0;
}
