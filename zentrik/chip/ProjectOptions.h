#pragma once
#include "ClicheMacro.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zk {

class TChip;
class TIniFile;

// The chip list of the project options: every chip file of the program folder by name.
// Choosing an entry loads that chip at once; the list always shows the chip actually
// loaded, also after a load that failed.
class TChipselector {
public:
    TChipselector(TChip& chip, std::filesystem::path folder);

    // Lists every "*.Chp" (extension in any case) sorted by name, selects the loaded chip
    // and remembers it as the chip of show time.
    void FillList();
    const std::vector<std::string>& Names() const { return names_; }
    // The selected entry, -1 none.
    int Selected() const { return selected_; }
    // Loads the chip of entry Index; -1 unloads.
    void Choose(int index);
    // The highest program word, SRAM and EEPROM addresses in hexadecimal, "----" for a zero
    // SRAM or EEPROM; all empty without a chip.
    std::array<std::string, 3> SpaceTexts() const;
    // False, changing nothing, when no entry is selected; else records whether the chip
    // differs from the one of show time.
    bool Apply();
    // Reloads the chip of show time when another one was chosen.
    void Cancel();

    bool Changed = false;
    bool Cancelled = false;

private:
    void SelectLoaded();

    TChip& chip_;
    std::filesystem::path folder_;
    std::vector<std::string> names_;
    int selected_ = -1;
    std::string shownName_;
};

// The "EEMacroOptions" section of the project desktop file; both keys default to false.
void SaveEEMacroOptions(TIniFile& ini, const TEEMacroOptions& options);
void LoadEEMacroOptions(const TIniFile& ini, TEEMacroOptions& options);

// The picture of the EEPROM write sequence, "BMP/EE<n>.bmp" of the program folder found
// without regard to case, n = 2 with the lock plus 1 when waiting before the write.
int EEPictureNumber(bool lockGlobalInterrupt, bool waitEEWEBefore);
std::optional<std::filesystem::path> EEPictureFile(const std::filesystem::path& folder, int number);

} // namespace zk
