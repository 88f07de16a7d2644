// zentrik-program: writes a compiled program into a chip through the parallel port, or
// into the simulated chip, as the programmer dialog's Start does, without windows.
#include "common/CodePage.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "tools/common/ArgumentReader.h"
#include "tools/common/ProjectBuild.h"
#include "zentrik/hardware/PpdevPort.h"
#include "zentrik/hardware/Programmer.h"
#include "zentrik/hardware/sim/SimTarget.h"
#include "zentrik/simulator/HexImage.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

const char* const usage =
    "usage: zentrik-program --chip NAME (PROJECT.alp | --hex FILE [--eeprom FILE])\n"
    "                       [--port DEVICE | --sim-target [--sim-state FILE] [--trace FILE]]\n"
    "                       [--no-erase] [--no-verify-signature] [--fuse NAME=0|1]... [--lock 0|1|2]\n"
    "                       [--boot-lock0 0..3] [--boot-lock1 0..3] [--inverted] [--lower-speed]\n"
    "                       [--counter on|off] [--read-fuses] [--dump DIR]\n";

struct TFuseSetting {
    std::string Name;
    bool Unprogrammed;
};

struct TOptions {
    std::string Chip;
    std::string Project;
    std::string Hex;
    std::string EEPROM;
    std::string Port = zk::TPpdevPort::kDefaultDevice;
    bool SimTarget = false;
    std::string SimState;
    std::string Trace;
    std::string Dump;
    bool Erase = true;
    bool VerifySignature = true;
    std::vector<TFuseSetting> Fuses;
    std::optional<int> Lock, BootLock0, BootLock1;
    bool Inverted = false;
    bool LowerSpeed = false;
    bool Counter = true;
    bool ReadFuses = false;
};

int Choice(const std::string& option, const std::string& value, int last) {
    if (value.size() != 1 || value[0] < '0' || value[0] > '0' + last)
        throw std::invalid_argument(option + " takes 0 to " + std::to_string(last));
    return value[0] - '0';
}

TOptions Parse(int argc, char** argv) {
    TOptions o;
    bool portGiven = false;
    zk::tools::TArgumentReader args(argc, argv, {"--fuse"});
    while (args.Next()) {
        const std::string arg = args.Current();
        if (arg == "--chip") o.Chip = args.Value();
        else if (arg == "--hex") o.Hex = args.Value();
        else if (arg == "--eeprom") o.EEPROM = args.Value();
        else if (arg == "--port") o.Port = args.Value(), portGiven = true;
        else if (arg == "--sim-target") o.SimTarget = true;
        else if (arg == "--sim-state") o.SimState = args.Value();
        else if (arg == "--trace") o.Trace = args.Value();
        else if (arg == "--dump") o.Dump = args.Value();
        else if (arg == "--no-erase") o.Erase = false;
        else if (arg == "--no-verify-signature") o.VerifySignature = false;
        else if (arg == "--inverted") o.Inverted = true;
        else if (arg == "--lower-speed") o.LowerSpeed = true;
        else if (arg == "--read-fuses") o.ReadFuses = true;
        else if (arg == "--lock") o.Lock = Choice(arg, args.Value(), 2);
        else if (arg == "--boot-lock0") o.BootLock0 = Choice(arg, args.Value(), 3);
        else if (arg == "--boot-lock1") o.BootLock1 = Choice(arg, args.Value(), 3);
        else if (arg == "--counter") {
            const std::string value = args.Value();
            if (value != "on" && value != "off") throw std::invalid_argument("--counter takes on or off");
            o.Counter = value == "on";
        } else if (arg == "--fuse") {
            const std::string value = args.Value();
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0 || value.substr(equals + 1).size() != 1)
                throw std::invalid_argument("--fuse takes NAME=0 or NAME=1");
            o.Fuses.push_back({value.substr(0, equals), Choice("--fuse", value.substr(equals + 1), 1) == 1});
        } else {
            o.Project = args.File(!o.Project.empty(), "project");
        }
    }
    if (o.Chip.empty()) throw std::invalid_argument("no chip given (--chip NAME)");
    if (o.Project.empty() == o.Hex.empty()) throw std::invalid_argument("give a project or --hex FILE");
    if (!o.EEPROM.empty() && o.Hex.empty()) throw std::invalid_argument("--eeprom goes with --hex");
    if (portGiven && o.SimTarget) throw std::invalid_argument("--port and --sim-target exclude each other");
    if (!o.SimTarget && (!o.SimState.empty() || !o.Trace.empty() || !o.Dump.empty()))
        throw std::invalid_argument("--sim-state, --trace and --dump need --sim-target");
    return o;
}

class EFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes a HEX file gives; its errors name it.
zk::THexBytes ReadHex(const std::string& file, uint64_t limit, const std::string& memory) {
    try {
        return zk::ReadHexBytes(std::filesystem::path(file), limit, memory);
    } catch (const std::system_error& error) {
        throw EFailure(error.what());
    } catch (const std::exception& error) {
        throw EFailure(file + ": " + error.what());
    }
}

// The fuse bit of that name that can be written; null when the chip has none.
zk::TBitRecord* WritableFuse(zk::TLockFuseBits& bits, const std::string& name) {
    for (zk::TBitRecord& bit : bits.FuseBits)
        if (bit.Name == name && bit.Write.Pattern >= 0) return &bit;
    return nullptr;
}

// What the loaded chip refuses of the command line, found before a project's pages are
// opened, so a refused run writes nothing; then the counter's EEPROM bytes are reserved.
void ChipLoaded(const TOptions& o, zk::TChip& chip) {
    if (chip.ProgrammerMode < 0) throw EFailure(chip.Name + " cannot be programmed through the serial interface");
    if (o.SimTarget && !zk::FindSimChip(chip.Name)) throw EFailure("no simulated " + chip.Name);
    zk::TLockFuseBits bits;
    bits.Build(chip.Programmer);
    for (const TFuseSetting& setting : o.Fuses)
        if (!WritableFuse(bits, setting.Name)) throw EFailure("the chip has no writable fuse bit " + setting.Name);
    chip.Model.EEPROM.ReserveBytes(o.Counter ? 2 : 0);
}

// The compiled project's whole images, or only the bytes the HEX files give.
zk::TProgramImage LoadImages(const TOptions& o, zk::tools::TProjectBuild& build) {
    zk::TChip& chip = build.Chip;
    if (!o.Project.empty()) {
        build.ChipLoaded = [&o](zk::TChip& loaded) { ChipLoaded(o, loaded); };
        try {
            build.Build(o.Project, o.Chip, zk::TOutputType::IntelHex);
        } catch (const zk::tools::EBuildError& error) {
            throw EFailure(error.what());
        }
        return zk::TProgramImage::FromModel(chip);
    }
    if (!chip.Load(o.Chip))
        throw EFailure(build.Diagnostics.Errors.empty() ? "cannot load chip " + o.Chip : build.Diagnostics.Errors.back());
    ChipLoaded(o, chip);
    zk::TProgramImage image;
    zk::THexBytes flash = ReadHex(o.Hex, uint64_t(chip.Model.Pgm.Words.size()) * 2, "program memory");
    flash.Bytes.resize((flash.Bytes.size() + 1) / 2 * 2, 0xFF);
    flash.Defined.resize(flash.Bytes.size(), 0);
    for (std::size_t at = 0; at < flash.Bytes.size(); at += 2)
        image.Words.push_back(static_cast<uint16_t>(flash.Bytes[at] | flash.Bytes[at + 1] << 8));
    image.LastWord = static_cast<int32_t>(image.Words.size()) - 1;
    image.FlashDefined = std::move(flash.Defined);
    if (!o.EEPROM.empty()) {
        const int32_t available = chip.Model.EEPROM.AvailableSize();
        zk::THexBytes eeprom = ReadHex(o.EEPROM, uint64_t(std::max(available, 0)),
                                       "EEPROM (" + std::to_string(available) + " bytes)");
        image.EEPROM = std::move(eeprom.Bytes);
        image.LastEEPROM = static_cast<int32_t>(image.EEPROM.size()) - 1;
        image.EEPROMDefined = std::move(eeprom.Defined);
    }
    return image;
}

// The names were checked as the chip loaded.
void SetFuses(const TOptions& o, zk::TProgrammer& programmer) {
    for (const TFuseSetting& setting : o.Fuses) WritableFuse(programmer.Bits, setting.Name)->Checked = setting.Unprogrammed;
    programmer.Choices.WriteFuseBits = true;
}

void WriteBytes(zk::TFileGroup& outputs, const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    outputs.Write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void Dump(zk::TFileGroup& outputs, const std::string& folder, const zk::TSimTarget& target) {
    outputs.MakeFolders(folder);
    std::vector<uint8_t> flash;
    for (uint16_t word : target.Flash) {
        flash.push_back(static_cast<uint8_t>(word));
        flash.push_back(static_cast<uint8_t>(word >> 8));
    }
    WriteBytes(outputs, std::filesystem::path(folder) / "flash.bin", flash);
    WriteBytes(outputs, std::filesystem::path(folder) / "eeprom.bin", target.EEPROM);
    std::set<std::string> memories;
    for (const zk::TSimBitsInstruction& instruction : target.Chip().Instructions)
        if (instruction.Kind == 'R' && memories.insert(instruction.Memory).second)
            WriteBytes(outputs, std::filesystem::path(folder) / (std::string(instruction.Memory) + ".bin"),
                       {static_cast<uint8_t>(target.ReadMemoryByte(instruction.Memory))});
}

std::string TraceText(const zk::TSimTarget& target) {
    std::string text;
    char line[16];
    for (const auto& f : target.Log) {
        std::snprintf(line, sizeof line, "%02X %02X %02X %02X\n", f[0], f[1], f[2], f[3]);
        text += line;
    }
    return text;
}

int Program(const TOptions& o) {
    zk::tools::TProjectBuild build;
    const zk::TProgramImage image = LoadImages(o, build);

    std::unique_ptr<zk::IPortIO> port;
    std::unique_ptr<zk::IClock> clock;
    zk::TSimTarget* target = nullptr;
    if (o.SimTarget) {
        const zk::TSimChipSpec* spec = zk::FindSimChip(build.Chip.Name);
        auto virtualClock = std::make_unique<zk::TVirtualClock>();
        zk::TSimKnobs knobs;
        knobs.InvertingAdapter = o.Inverted;
        auto sim = std::make_unique<zk::TSimTarget>(*spec, *virtualClock, knobs);
        if (!o.SimState.empty()) sim->LoadState(o.SimState);
        target = sim.get();
        port = std::move(sim);
        clock = std::move(virtualClock);
    } else {
        auto ppdev = std::make_unique<zk::TPpdevPort>(o.Port);
        if (!ppdev->Ready()) throw EFailure(ppdev->Reason());
        port = std::move(ppdev);
        clock = std::make_unique<zk::TSystemClock>();
    }

    zk::TLPT lpt(*port);
    zk::TQuietProgrammerHost host;
    zk::TAVRMessages messages;
    zk::TProgrammer programmer(lpt, *clock, host, messages);
    programmer.SetChip(build.Chip);
    programmer.Image = image;
    programmer.Options.InvertedSignals = o.Inverted;
    programmer.Options.LowerSpeed = o.LowerSpeed;
    programmer.Options.EnableCounter = o.Counter;
    programmer.Choices.ChipErase = o.Erase;
    programmer.Choices.CheckDevice = o.VerifySignature;
    programmer.Choices.WriteLockBits = o.Lock || o.BootLock0 || o.BootLock1;
    programmer.Choices.LockMode = o.Lock.value_or(0);
    programmer.Choices.BootLock0 = o.BootLock0.value_or(0);
    programmer.Choices.BootLock1 = o.BootLock1.value_or(0);

    programmer.Show();
    bool ok = true;
    if (o.ReadFuses || !o.Fuses.empty()) {
        programmer.ReadFuseBits();
        ok = programmer.FusesRead();
    }
    if (ok && o.ReadFuses) {
        for (const zk::TBitRecord& bit : programmer.Bits.FuseBits)
            if (bit.Read.Pattern >= 0) std::printf("%s=%d\n", bit.Name.c_str(), bit.Checked ? 1 : 0);
    } else if (ok) {
        SetFuses(o, programmer);
        if (o.Fuses.empty()) programmer.Choices.WriteFuseBits = false;
        programmer.Start();
        ok = programmer.GoOn();
    }
    for (const std::string& message : host.Messages) std::fprintf(stderr, "%s\n", zk::CodePage::ToUtf8(message).c_str());
    if (target) {
        // The state goes with the other outputs: one of them over a file the run read
        // leaves every file as it was. The dump's folder comes first, for the others to go in.
        target->Complete();
        zk::TFileGroup outputs;
        if (!o.Dump.empty()) Dump(outputs, o.Dump, *target);
        if (!o.Trace.empty()) outputs.Write(o.Trace, TraceText(*target));
        if (!o.SimState.empty()) target->SaveState(outputs, o.SimState);
        outputs.Commit();
    }
    if (!ok)
        throw EFailure(host.LastError.empty() ? "the run did not complete"
                                              : zk::CodePage::ToUtf8(zk::tools::OneLine(host.LastError)));
    if (!o.ReadFuses && o.Counter) std::printf("counter=%d\n", programmer.Counter);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zentrik-program: %s\n%s", error.what(), usage);
        return 2;
    }
    // No output replaces a file the run reads, nor is more open than the program it writes.
    const zk::TInputRun run(options.Project.empty() ? options.Hex : options.Project);
    try {
        return Program(options);
    } catch (const EFailure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
}
