#pragma once
#include "zentrik/chip/ClicheMacro.h"
#include "zentrik/chip/ProjectOptions.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace zk {

class TChip;

// The project options: the chip on "Chip", clock and supply voltage on "CPU", the EEPROM
// write macro options on "EE Macro". The chip list loads a choice at once; Cancel
// brings back the chip of show time, Apply keeps the rest.
class TProjectOptionsForm final : public QDialog {
    Q_OBJECT
public:
    // Folder is the program folder: its chip files and its BMP pictures.
    TProjectOptionsForm(QWidget* parent, TChip& chip, TEEMacroOptions& options, std::filesystem::path folder);

    struct TResult {
        bool Changed = false;     // the chip differs from the one of show time
        bool Cancelled = false;
    };
    TResult ShowChipPage();
    void ShowCPUPage();
    // Captions for 'E' or 'R'; another letter changes nothing.
    void SetLanguage(char letter);

    // Whether the chip may change now (not while a simulation holds it).
    std::function<bool()> CanChangeChip;
    // The document gets something to compile again.
    std::function<void()> MarkChanged;

    QTabWidget& Pages() { return *pages_; }
    QComboBox& ChipList() { return *chipList_; }
    QLabel& SpaceLabel(int index) { return *spaces_[static_cast<size_t>(index)]; }
    QSpinBox& Clock() { return *clock_; }
    QRadioButton& Vcc(int code) { return *vcc_[static_cast<size_t>(code)]; }
    QCheckBox& Lock() { return *lock_; }
    QRadioButton& Wait(bool before) { return *wait_[before ? 1 : 0]; }
    QWidget& Picture() { return *picture_; }
    QPushButton& ApplyButton() { return *apply_; }
    QPushButton& CancelButton() { return *cancel_; }

    // Cancel, Escape and the close button alike bring back the chip of show time.
    void reject() override;

private:
    TResult ShowOn(int page);
    void FillChips();
    void ShowSpaces();
    void ShowPicture();
    void Apply();

    TChip& chip_;
    TEEMacroOptions& options_;
    std::filesystem::path folder_;
    TChipselector selector_;
    QLabel* caption_;
    QTabWidget* pages_;
    QWidget* chipPage_;
    QComboBox* chipList_;
    std::array<QLabel*, 3> spaces_{};
    QLabel* clockLabel_;
    QSpinBox* clock_;
    std::array<QRadioButton*, 2> vcc_{};
    QLabel* eeLabels_[3];
    QCheckBox* lock_;
    std::array<QRadioButton*, 2> wait_{};
    QWidget* picture_;
    QPushButton* apply_;
    QPushButton* cancel_;
    QGroupBox* chipGroup_;
};

} // namespace zk
