#include "Chip.h"

#include "ChipReader.h"
#include "common/DataDir.h"
#include "common/FileRead.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/MessageIndex.h"

#include <stdexcept>

namespace zk {

namespace {

constexpr int32_t kMaxLockBits = 6;
constexpr int32_t kMaxFuseBits = 21;
constexpr int32_t kMaxPatterns = 5;
constexpr std::size_t kPatternLength = 39;

// Drops the warnings of a load that has nowhere to report them.
class TIgnoredDiagnostics final : public IChipDiagnostics {
public:
    void Warning(const std::string&) override {}
    void Error(const std::string&) override {}
};

std::vector<TLockFuseBit> ReadBitList(TChipReader& reader, int32_t max) {
    std::vector<TLockFuseBit> bits(reader.ReadCount(max, 3));
    for (TLockFuseBit& bit : bits) {
        bit.Symbol = reader.ReadString();
        if (bit.Symbol.size() != 1) TChipReader::Damaged();
        bit.Name = reader.ReadString();
    }
    return bits;
}

std::vector<std::string> ReadPatterns(TChipReader& reader) {
    std::vector<std::string> patterns(reader.ReadCount(kMaxPatterns, kPatternLength + 1));
    for (std::string& pattern : patterns) {
        pattern = reader.ReadString();
        if (pattern.size() != kPatternLength) TChipReader::Damaged();
    }
    return patterns;
}

} // namespace

int32_t TChip::FamilyOf(std::string_view name) {
    if (name.starts_with("AT90S") || name.starts_with("ATtin")) return 1;
    if (name.starts_with("ATMega")) return 2;
    return 0;
}

bool TChip::Load(const std::string& name) { return Load(DataDirectory(), name); }

bool TChip::Load(const std::filesystem::path& folder, const std::string& name) {
    if (name.empty()) {
        Name.clear();
        return Loaded();
    }
    const std::filesystem::path fileName = folder / (name + ".Chp");
    if (!IsBareFileName(name)) return Fail(fileName, AVRText(AVRMsg::kBadChipName));
    const std::optional<std::filesystem::path> found = FindFileNoCase(folder, name + ".Chp");
    if (!found) return Fail(fileName, AVRText(AVRMsg::kFileNotFound));
    return LoadFile(*found);
}

bool TChip::LoadFile(const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadInputFile(file);
    } catch (const std::system_error& error) {
        return Fail(file, error.code() == std::errc::no_such_file_or_directory ? AVRText(AVRMsg::kFileNotFound)
                                                                               : ReasonText(error.code()));
    }
    const std::vector<uint8_t> bytes{text.begin(), text.end()};
    try {
        TChip fresh(diagnostics_);
        // The project's settings and the owner's links outlive a chip change.
        fresh.Components.CPU.ClockFrequency = Components.CPU.ClockFrequency;
        fresh.Components.CPU.OperatingVoltage = Components.CPU.OperatingVoltage;
        fresh.Model.Labels = Model.Labels;
        fresh.Model.Pgm.CurrentPage = Model.Pgm.CurrentPage;
        fresh.loaded_ = loaded_;
        fresh.Parse(bytes, file.stem().string());
        *this = std::move(fresh);
        return Loaded();
    } catch (const std::exception& error) {
        return Fail(file, error.what());
    }
}

bool TChip::Loaded() {
    if (loaded_) loaded_();
    return true;
}

bool TChip::Fail(const std::filesystem::path& file, const std::string& reason) {
    if (diagnostics_)
        diagnostics_->Error(AVRText(AVRMsg::kCanNotLoadFile) + " \" " + FileNameText(file) + " \"\r\n" + reason);
    // Nothing goes on with the chip chosen before: the next build asks for one.
    Name.clear();
    Loaded();
    return false;
}

void TChip::Parse(std::span<const uint8_t> data, const std::string& name) {
    Name = name;
    Family = FamilyOf(name);
    TChipReader reader(data);

    TChipSizes sizes;
    sizes.ProgramSize = reader.ReadInteger();
    sizes.SRAMSize = reader.ReadInteger();
    sizes.SRAMOrg = reader.ReadInteger();
    sizes.EEPROMSize = reader.ReadInteger();
    sizes.RegistersSize = reader.ReadInteger();
    sizes.RegistersOrg = reader.ReadInteger();
    sizes.PortsSize = reader.ReadInteger();
    sizes.PortsOrg = reader.ReadInteger();
    ProgrammerMode = reader.ReadInteger();
    ChipCode = reader.ReadInteger();
    MonitorChipGroup = reader.ReadInteger();
    try {
        Model.ChipLoaded(sizes);
    } catch (const std::invalid_argument&) {
        TChipReader::Damaged();
    }

    Mnemonics.BuildChipTables(reader.Data(), reader.Position());
    ReadIORegisters(reader);
    Components.Load(reader);
    ReadInterrupts(reader);
    ReadProgrammerData(reader);

    TIgnoredDiagnostics ignored;
    IChipDiagnostics& diagnostics = diagnostics_ ? *diagnostics_ : ignored;
    Components.Resolve(TResolveContext(Model, Mnemonics, diagnostics));
    Model.IORegisters.Latched = Components.Timers.LatchedRegisters();
}

void TChip::ReadIORegisters(TChipReader& reader) {
    TIORegisters& registers = Model.IORegisters;
    std::fill_n(Model.SRAM.ImplementedBits.begin() + registers.PortsOrg, registers.PortsSize, uint8_t{0});
    const int32_t count = reader.ReadCount(kMaxIORegisters, 7);
    for (int32_t i = 0; i < count; ++i) {
        TIORegisterRecord record;
        record.IOAddress = reader.ReadInteger();
        if (record.IOAddress < 0 || record.IOAddress >= registers.PortsSize) TChipReader::Damaged();
        record.Name = reader.ReadString();
        const std::string kind = reader.ReadString();
        uint8_t& mask = Model.SRAM.ImplementedBits[record.IOAddress + registers.PortsOrg];
        if (kind.starts_with(".")) {
            mask = 255;
            if (kind.size() > 1 && kind[1] == '.') {
                if (record.IOAddress + 1 >= registers.PortsSize) TChipReader::Damaged();
                record.Kind = 2;
            }
        } else if (kind.starts_with(":")) {
            for (int32_t bit = 0; bit < 8; ++bit) {
                std::string bitName = reader.ReadString();
                if (bitName == "-") continue;
                mask |= static_cast<uint8_t>(1u << bit);
                Model.AddIOBit({std::move(bitName), bit, record.IOAddress, i});
            }
        }
        Model.AddIORegister(record);
    }
    registers.ChipCount = static_cast<int32_t>(registers.Items.size());
    Model.ChipIOBitCount = static_cast<int32_t>(Model.IOBits.size());
}

void TChip::ReadInterrupts(TChipReader& reader) {
    Model.Interrupts.clear();
    Model.VectorTableEnd = 0;
    const int32_t count = reader.ReadCount(kMaxVectors, 8);
    for (int32_t i = 0; i < count; ++i) {
        TInterruptRecord record;
        record.VectorAddress = reader.ReadInteger();
        if (record.VectorAddress < 0 || record.VectorAddress >= Model.Pgm.ProgramSize) TChipReader::Damaged();
        record.Name = reader.ReadString();
        const uint8_t flags = reader.ReadByte();
        record.ActiveLevel = flags >> 7;
        switch (flags & 3) {
        case 0: record.FlagName = reader.ReadString(); break;
        case 1: record.PinFunction = reader.ReadString(); break;
        default: TChipReader::Damaged();
        }
        record.Caption = reader.ReadString();
        Model.VectorTableEnd = std::max(Model.VectorTableEnd, record.VectorAddress);
        Model.Interrupts.push_back(std::move(record));
    }
    if (Family == 1) Model.VectorTableEnd += 1;
    else if (Family == 2) Model.VectorTableEnd += 2;
}

void TChip::ReadProgrammerData(TChipReader& reader) {
    Programmer.LockBits = ReadBitList(reader, kMaxLockBits);
    Programmer.FuseBits = ReadBitList(reader, kMaxFuseBits);
    Programmer.WritePatterns = ReadPatterns(reader);
    Programmer.ReadPatterns = ReadPatterns(reader);
    for (std::string& text : Programmer.Connection) text = reader.ReadString();
}

} // namespace zk
