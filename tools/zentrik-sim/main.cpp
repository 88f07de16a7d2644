// zentrik-sim: runs a HEX program, or a project it compiles first, on the simulator
// without windows and prints the state it stopped in. A project's stop points stop the run.
// With --through-monitor the project is compiled for on-chip debugging and run on a
// simulated chip on the parallel port, which is seen only through the monitor link.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/FileRead.h"
#include "tools/common/ArgumentReader.h"
#include "tools/common/ProjectBuild.h"
#include "zentrik/hardware/LPT.h"
#include "zentrik/hardware/MonitorChip.h"
#include "zentrik/hardware/MonitorLink.h"
#include "zentrik/hardware/sim/SimMonitorTarget.h"
#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/simulator/HexImage.h"
#include "zentrik/simulator/RecordWalk.h"

namespace {

const char* const usage =
    "usage: zentrik-sim --chip NAME --hex FILE | --project PROJECT.alp [--chip NAME]\n"
    "                   [--clock HZ] [--stop-at WORDADDR] [--max-cycles N] [--zero-sram]\n"
    "                   [--dump-sram START:END] [--dump-eeprom START:END] [--plain]\n"
    "                   [--no-peripherals] [--pin NAME=0|1|A<0..1023>]... [--adc 0..1023]\n"
    "       zentrik-sim --project PROJECT.alp --through-monitor [--stops N] [--chip NAME] [--clock HZ]\n"
    "                   [--max-cycles N] [--dump-sram START:END] [--dump-eeprom START:END]\n";

// A user level set on a pin after the reset.
struct TPinLevel {
    std::string Name;
    int32_t Value = 0;   // 0..1023
};

struct TOptions {
    std::string Chip;
    std::string Hex;
    std::string Project;
    uint64_t Clock = 4000000;
    std::optional<uint32_t> StopAt;
    std::optional<uint64_t> MaxCycles;
    bool ZeroSRAM = false;
    std::optional<std::pair<uint32_t, uint32_t>> Dump;
    std::optional<std::pair<uint32_t, uint32_t>> DumpEEPROM;
    bool Plain = false;
    bool Peripherals = true;
    std::vector<TPinLevel> PinLevels;
    std::optional<int32_t> ADCInput;
    bool ThroughMonitor = false;
    std::optional<uint64_t> Stops;  // 1 unless given
    // The options of a plain run that were given, for the refusal with --through-monitor.
    std::vector<std::string> PlainOnly;
};

// Decimal, or hexadecimal after "0x"; base 16 reads bare hexadecimal digits.
uint64_t Number(std::string text, const char* option, int base = 10) {
    const std::string original = text;
    if (base == 10 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        text = text.substr(2);
        base = 16;
    }
    size_t used = 0;
    uint64_t value = 0;
    try {
        if (!text.empty() && std::isxdigit(static_cast<unsigned char>(text[0]))) value = std::stoull(text, &used, base);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument(std::string("bad number for ") + option + ": " + original);
    return value;
}

// A hexadecimal START:END, both ends included.
std::pair<uint32_t, uint32_t> Range(const std::string& range, const std::string& option) {
    const size_t colon = range.find(':');
    if (colon == std::string::npos) throw std::invalid_argument(option + " needs START:END");
    const uint64_t start = Number(range.substr(0, colon), option.c_str(), 16);
    const uint64_t end = Number(range.substr(colon + 1), option.c_str(), 16);
    if (start > end || end > 0xFFFFFF) throw std::invalid_argument(option + " range is empty or too large");
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
}

TOptions Parse(int argc, char** argv) {
    TOptions o;
    zk::tools::TArgumentReader args(argc, argv, {"--pin"});
    while (args.Next()) {
        const std::string& arg = args.Current();
        if (arg == "--stop-at" || arg == "--pin" || arg == "--plain" || arg == "--zero-sram" ||
            arg == "--no-peripherals" || arg == "--adc")
            o.PlainOnly.push_back(arg);
        if (arg == "--chip") {
            o.Chip = args.Value();
        } else if (arg == "--hex") {
            o.Hex = args.Value();
        } else if (arg == "--project") {
            o.Project = args.Value();
        } else if (arg == "--clock") {
            o.Clock = Number(args.Value(), "--clock");
            if (o.Clock == 0) throw std::invalid_argument("--clock must be above 0");
            if (o.Clock > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                throw std::invalid_argument("--clock lies beyond 2147483647 Hz");
        } else if (arg == "--stop-at") {
            const uint64_t address = Number(args.Value(), "--stop-at");
            if (address > 0xFFFF) throw std::invalid_argument("--stop-at lies beyond the program counter's range");
            o.StopAt = static_cast<uint32_t>(address);
        } else if (arg == "--max-cycles") {
            o.MaxCycles = Number(args.Value(), "--max-cycles");
        } else if (arg == "--zero-sram") {
            o.ZeroSRAM = true;
        } else if (arg == "--dump-sram") {
            o.Dump = Range(args.Value(), "--dump-sram");
        } else if (arg == "--dump-eeprom") {
            o.DumpEEPROM = Range(args.Value(), "--dump-eeprom");
        } else if (arg == "--plain") {
            o.Plain = true;
        } else if (arg == "--no-peripherals") {
            o.Peripherals = false;
        } else if (arg == "--pin") {
            const std::string setting = args.Value();
            const size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0) throw std::invalid_argument("--pin needs NAME=0|1|A<0..1023>");
            const std::string value = setting.substr(equals + 1);
            TPinLevel level{setting.substr(0, equals), 0};
            if (value == "0" || value == "1") {
                level.Value = value == "1" ? 1023 : 0;
            } else if (value.size() > 1 && value[0] == 'A') {
                const uint64_t analog = Number(value.substr(1), "--pin");
                if (analog > 1023) throw std::invalid_argument("--pin analog value lies beyond 1023");
                level.Value = static_cast<int32_t>(analog);
            } else {
                throw std::invalid_argument("--pin needs NAME=0|1|A<0..1023>");
            }
            o.PinLevels.push_back(level);
        } else if (arg == "--through-monitor") {
            o.ThroughMonitor = true;
        } else if (arg == "--stops") {
            o.Stops = Number(args.Value(), "--stops");
            if (*o.Stops == 0) throw std::invalid_argument("--stops must be above 0");
        } else if (arg == "--adc") {
            const uint64_t input = Number(args.Value(), "--adc");
            if (input > 1023) throw std::invalid_argument("--adc lies beyond 1023");
            o.ADCInput = static_cast<int32_t>(input);
        } else {
            throw std::invalid_argument("unknown option " + arg);
        }
    }
    if (o.Hex.empty() == o.Project.empty()) throw std::invalid_argument("give either --hex or --project");
    if (!o.Hex.empty() && o.Chip.empty()) throw std::invalid_argument("--hex needs --chip");
    if (o.ThroughMonitor && o.Project.empty()) throw std::invalid_argument("--through-monitor needs --project");
    if (o.Stops && !o.ThroughMonitor) throw std::invalid_argument("--stops needs --through-monitor");
    if (o.ThroughMonitor && !o.PlainOnly.empty())
        throw std::invalid_argument(o.PlainOnly.front() + " does not apply with --through-monitor");
    return o;
}

// The pin a port-bit name (PB0) or a pin name gives; -1 when none.
int32_t FindPin(const zk::TCustomPins& pins, const std::string& name) {
    for (int32_t p = 0; p < pins.Count(); ++p)
        if (pins.Pins[p].PortBit == name) return p;
    for (int32_t p = 0; p < pins.Count(); ++p)
        if (pins.Pins[p].Name == name) return p;
    return -1;
}

// A command line that the loaded chip shows to be wrong.
class EChipUsage : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// What the loaded chip shows wrong in the command line; checked before a project's pages
// are opened, so a refused run writes nothing.
void CheckAgainstChip(const TOptions& o, const zk::TChip& chip) {
    if (o.Dump && o.Dump->second >= static_cast<uint32_t>(chip.Model.SRAM.SRAMSize))
        throw EChipUsage("--dump-sram range lies beyond the data space");
    if (o.DumpEEPROM && o.DumpEEPROM->second >= chip.Model.EEPROM.Values.size())
        throw EChipUsage("--dump-eeprom range lies beyond the EEPROM");
    for (const TPinLevel& level : o.PinLevels)
        if (!o.Peripherals || FindPin(chip.Components.Pins, level.Name) < 0)
            throw EChipUsage("no pin " + level.Name);
    if (o.ADCInput && (!o.Peripherals || !chip.Components.ADC.Present))
        throw EChipUsage("--adc needs a chip with an ADC and its model");
}

// "<NAME>.Chp" from the data directory.
void LoadChip(const std::string& name, zk::tools::TProjectBuild& build) {
    if (!build.Chip.Load(name)) {
        const std::vector<std::string>& errors = build.Diagnostics.Errors;
        throw std::runtime_error(zk::tools::OneLine(errors.empty() ? "cannot load chip " + name : errors.back()));
    }
}

void PrintBytes(const char* key, const std::pair<uint32_t, uint32_t>& range, const std::vector<uint8_t>& bytes) {
    std::printf("%s=", key);
    for (uint32_t a = range.first; a <= range.second; ++a) std::printf(a == range.first ? "%02x" : " %02x", bytes[a]);
    std::printf("\n");
}

void PrintState(zk::TDebug& debug, const TOptions& o, zk::TWComponents& chip, const zk::TDB& db,
                const zk::TDbgPins* pins) {
    zk::TDbgCPU& cpu = debug.CPU();
    std::printf("pc=0x%04x\ncycles=%llu\ninstructions=%llu\nsreg=0x%02x\nsp=0x%04x\nregs=", cpu.PC,
                static_cast<unsigned long long>(cpu.Cycles), static_cast<unsigned long long>(debug.Instructions),
                cpu.GetSREG(), cpu.GetSP());
    for (int r = 0; r < 32; ++r) std::printf(r ? " %02x" : "%02x", cpu.Data(r));
    std::printf("\n");
    const zk::TStatement statement = debug.StatementAt(cpu.PC);
    if (statement.Page >= 1 && statement.Page <= db.PageCount())
        std::printf("page=%s\nelement=%d\n", db.PageFileName(statement.Page - 1).c_str(), statement.Element);
    if (o.Dump) PrintBytes("sram", *o.Dump, chip.SRAM.Values);
    if (o.DumpEEPROM) PrintBytes("eeprom", *o.DumpEEPROM, chip.EEPROM.Values);
    if (pins) {
        std::printf("pins=");
        for (int32_t pin = 0; pin < pins->PinCount(); ++pin) std::printf("%d", pins->PresentPin(pin).Level);
        std::printf("\n");
    }
}

// The debugger's side for the monitor link: the dump ranges are its watch regions.
class TConsoleDebugger final : public zk::IMonitorDebugger {
public:
    TConsoleDebugger(const TOptions& o, const zk::TWComponents& model) : options_(o), model_(model) {}
    int32_t PC = 0;
    bool StackHasHighByte() const override { return model_.SRAM.Values.size() > 0x100; }
    int32_t StackLimit() const override { return model_.SRAM.VariablesEnd; }
    void SetProgramCounter(int32_t word) override { PC = word; }
    int32_t CurrentPage() const override { return 1; }
    std::vector<zk::TWatchRegion> SRAMWatches() const override { return Regions(options_.Dump); }
    std::vector<zk::TWatchRegion> EEPROMWatches() const override { return Regions(options_.DumpEEPROM); }
    std::optional<zk::TWatchRegion> EditedEEPROM() const override { return {}; }
    void ClearEditedItems() override {}

private:
    static std::vector<zk::TWatchRegion> Regions(const std::optional<std::pair<uint32_t, uint32_t>>& range) {
        if (!range) return {};
        return {{static_cast<int32_t>(range->first), static_cast<int32_t>(range->second - range->first + 1)}};
    }
    const TOptions& options_;
    const zk::TWComponents& model_;
};

// Runs the compiled image on a chip on the port and prints what the link reads at each of
// the next Stops stop points, each stop's lines as soon as they are read. A chip that does
// not stop within --max-cycles (the link's exchanges included) is stopped; one the simulator
// stops with an error ends the run at once with that error.
int RunThroughMonitor(const TOptions& o, zk::tools::TProjectBuild& build, zk::TMonitorChip& monitor) {
    std::unique_ptr<zk::TSimMonitorTarget> target;
    const zk::TPgm& program = build.Chip.Model.Pgm;
    try {
        target = std::make_unique<zk::TSimMonitorTarget>(build.Chip.Name, program.Words, program.Highest,
                                                         static_cast<int32_t>(o.Clock));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentrik-sim: cannot simulate %s: %s\n", build.Chip.Name.c_str(), e.what());
        return 1;
    }
    TConsoleDebugger debugger(o, build.Chip.Model);
    zk::TMonitorLink link(*target, monitor, debugger);
    const uint64_t limit = o.MaxCycles.value_or(std::numeric_limits<uint64_t>::max());
    link.Lpt().ProcessMessages = [&] {
        if (target->Debug().CyclesFromStart() >= limit) link.Lpt().Cancel();
    };
    const zk::TWComponents& model = build.Chip.Model;
    const std::vector<uint8_t>& data = model.SRAM.Values;
    try {
        link.Restart();
    } catch (const std::exception& e) {
        // The chip failed within the reset pulse.
        std::printf("error=%s\n", e.what());
        return 2;
    }
    for (uint64_t stop = 0; stop < o.Stops.value_or(1); ++stop) {
        if (!monitor.Go()) {
            std::printf("error=no stop point within the cycle limit\n");
            return 2;
        }
        if (monitor.LinkError) {
            std::printf("error=%s\n", monitor.LinkErrorText.c_str());
            return 2;
        }
        const int32_t sp = data[zk::TMonitorChip::kStackLow] +
                           (debugger.StackHasHighByte() ? 256 * data[zk::TMonitorChip::kStackHigh] : 0);
        std::printf("pc=0x%04x\nsreg=0x%02x\nsp=0x%04x\nregs=", monitor.PlainAddress(debugger.PC), data[0x5F], sp);
        for (int r = 0; r < 32; ++r) std::printf(r ? " %02x" : "%02x", data[r]);
        std::printf("\n");
        if (monitor.StopDocument >= 1 && monitor.StopDocument <= build.Db.PageCount())
            std::printf("page=%s\nelement=%d\n", build.Db.PageFileName(monitor.StopDocument - 1).c_str(),
                        monitor.StopElement);
        if (o.Dump) PrintBytes("sram", *o.Dump, data);
        if (o.DumpEEPROM) PrintBytes("eeprom", *o.DumpEEPROM, model.EEPROM.Values);
        std::fflush(stdout);
    }
    return 0;
}

// A wrong command line, also one the loaded chip shows to be wrong: exit code 2, as for
// every driver; 1 is a file or chip that does not load.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "zentrik-sim: %s\n%s", what.c_str(), usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& e) {
        return UsageError(e.what());
    }
    const zk::TInputRun run(options.Project.empty() ? options.Hex : options.Project);
    zk::tools::TProjectBuild build;
    zk::TChip& chip = build.Chip;
    zk::TRecordWalk host(build.Db);
    zk::TDebug debug(chip, host);
    zk::TMonitorChip monitor(chip.Model);
    try {
        if (options.Project.empty()) {
            LoadChip(options.Chip, build);
            CheckAgainstChip(options, chip);
            zk::LoadHexImage(options.Hex, chip.Model.Pgm);
        } else {
            build.ChipLoaded = [&](const zk::TChip& loaded) {
                CheckAgainstChip(options, loaded);
                monitor.ChipLoaded(loaded);
                if (options.ThroughMonitor && !monitor.HasMonitor())
                    throw zk::tools::EBuildError(options.Project, 0, 0, loaded.Name + " has no on-chip monitor");
            };
            build.Build(options.Project, options.Chip, zk::TOutputType::IntelHex,
                        options.ThroughMonitor ? &monitor : nullptr);
        }
    } catch (const EChipUsage& e) {
        return UsageError(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentrik-sim: %s\n", e.what());
        return 1;
    }
    for (const std::string& warning : build.Diagnostics.Warnings)
        std::fprintf(stderr, "zentrik-sim: warning: %s\n", zk::tools::OneLine(warning).c_str());
    chip.Components.CPU.ClockFrequency = static_cast<int32_t>(options.Clock);

    if (options.ThroughMonitor) return RunThroughMonitor(options, build, monitor);

    std::unique_ptr<zk::TDbgPeripherals> peripherals;
    if (options.Peripherals) peripherals = std::make_unique<zk::TDbgPeripherals>(chip, debug);
    debug.FastPath = !options.Plain;
    try {
        debug.Start(!options.ZeroSRAM);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentrik-sim: cannot simulate %s: %s\n", chip.Name.c_str(), e.what());
        return 1;
    }
    for (const std::string& message : debug.BindMessages) std::fprintf(stderr, "zentrik-sim: %s\n", message.c_str());
    for (const TPinLevel& level : options.PinLevels)
        peripherals->Pins.SetPinAnalog(FindPin(chip.Components.Pins, level.Name), level.Value);
    if (options.ADCInput) peripherals->ADC.Input = *options.ADCInput;
    if (!options.PinLevels.empty()) debug.Refresh();
    // A project's pushes stop at the end of its variables, as in the window.
    if (!options.Project.empty()) debug.CPU().SPLimit = static_cast<uint32_t>(build.Host.StackLimit);
    if (options.StopAt) debug.StopAddress = static_cast<int32_t>(*options.StopAt);
    if (options.MaxCycles) debug.CycleLimit = *options.MaxCycles;

    const auto begin = std::chrono::steady_clock::now();
    const bool alreadyThere = options.StopAt && debug.CPU().PC == *options.StopAt;
    if (!alreadyThere && !(options.MaxCycles && *options.MaxCycles == 0)) debug.Run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    PrintState(debug, options, chip.Model, build.Db, peripherals ? &peripherals->Pins : nullptr);
    const double instructions = static_cast<double>(debug.Instructions);
    std::fprintf(stderr, "time=%.3f s\ninstructions_per_second=%.0f\nsimulated_time=%.6f s\nrealtime_factor=%.2f\n",
                 seconds, seconds > 0 ? instructions / seconds : 0.0,
                 static_cast<double>(debug.CPU().Cycles) / static_cast<double>(options.Clock),
                 seconds > 0 ? static_cast<double>(debug.CPU().Cycles) / static_cast<double>(options.Clock) / seconds : 0.0);
    if (debug.StoppedByError) {
        std::printf("error=%s\n", debug.ErrorText.c_str());
        return 2;
    }
    return 0;
}
