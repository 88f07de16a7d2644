#include "ProjectOptions.h"

#include "Chip.h"
#include "common/DataDir.h"
#include "common/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace zk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "EEMacroOptions";

bool IsChipFile(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".chp";
}

std::string Hex(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// The highest address of a space of Size bytes or words; "----" for an empty one.
std::string Highest(int32_t size) { return size > 0 ? Hex(size - 1) : "----"; }

} // namespace

TChipselector::TChipselector(TChip& chip, fs::path folder) : chip_(chip), folder_(std::move(folder)) {}

void TChipselector::FillList() {
    names_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && IsChipFile(it->path())) names_.push_back(it->path().stem().string());
    // Sorted, so that every machine lists the chips alike.
    std::sort(names_.begin(), names_.end());
    shownName_ = chip_.GetChipName();
    Changed = false;
    Cancelled = false;
    SelectLoaded();
}

void TChipselector::SelectLoaded() {
    const auto it = std::find(names_.begin(), names_.end(), chip_.GetChipName());
    selected_ = chip_.GetChipName().empty() || it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

void TChipselector::Choose(int index) {
    if (index >= static_cast<int>(names_.size())) return;
    if (index < 0)
        chip_.Load(std::string());
    else
        chip_.Load(folder_, names_[static_cast<size_t>(index)]);
    SelectLoaded();
}

std::array<std::string, 3> TChipselector::SpaceTexts() const {
    // Unloading keeps the old tables: only the name tells whether a chip is there.
    if (chip_.GetChipName().empty()) return {};
    const TWComponents& model = chip_.Model;
    return {Highest(model.Pgm.ProgramSize), Highest(model.SRAM.SRAMSize), Highest(model.EEPROM.EEPROMSize)};
}

bool TChipselector::Apply() {
    if (selected_ < 0) return false;
    Changed = chip_.GetChipName() != shownName_;
    return true;
}

void TChipselector::Cancel() {
    if (chip_.GetChipName() != shownName_) {
        if (shownName_.empty())
            chip_.Load(std::string());
        else
            chip_.Load(folder_, shownName_);
    }
    SelectLoaded();
    Cancelled = true;
}

void SaveEEMacroOptions(TIniFile& ini, const TEEMacroOptions& options) {
    ini.WriteBool(kSection, "WaitEEWEBefore", options.WaitEEWEBefore);
    ini.WriteBool(kSection, "LockGlobalInterrupt", options.LockGlobalInterrupt);
}

void LoadEEMacroOptions(const TIniFile& ini, TEEMacroOptions& options) {
    options.WaitEEWEBefore = ini.ReadBool(kSection, "WaitEEWEBefore", false);
    options.LockGlobalInterrupt = ini.ReadBool(kSection, "LockGlobalInterrupt", false);
}

int EEPictureNumber(bool lockGlobalInterrupt, bool waitEEWEBefore) {
    return (lockGlobalInterrupt ? 2 : 0) + (waitEEWEBefore ? 1 : 0);
}

std::optional<fs::path> EEPictureFile(const fs::path& folder, int number) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name == "BMP" && it->is_directory(ec))
            if (auto file = FindFileNoCase(it->path(), "EE" + std::to_string(number) + ".bmp")) return file;
    }
    return std::nullopt;
}

} // namespace zk
