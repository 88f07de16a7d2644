/*
 * Declares the programming dialog, which joins the chip-programmer interface the rest of the
 * program calls with the host interface its TProgrammer model calls back. It also declares free
 * functions that read and write the programmer options and the port device in the user's settings.
 * Members are constructed in declaration order, which the dialog relies on to hand a ready port
 * wrapper and message set to the model. Widget pointers stay null until Build creates them during
 * construction, and the accessors expose them for tests.
 */
#pragma once
#include "common/StatusSink.h"
#include "zentrik/hardware/ChipProgrammer.h"
#include "zentrik/hardware/Programmer.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

namespace zk {

class IUi;

// The options of the programmer in the settings ("Programmer Options").
TProgrammerOptions LoadProgrammerOptions();
// Load and save use the same group and keys, and a missing key reads as the default option.
void SaveProgrammerOptions(const TProgrammerOptions& options);
// The port device the settings name beside the options, else /dev/parport0.
std::string ProgrammerPortDevice();
void SaveProgrammerPortDevice(const std::string& device);

// The programming dialog: it shows the programmer's model and passes the clicks on.
class TProgrammerForm final : public QDialog, public IChipProgrammer, private IProgrammerHost {
public:
    // Options persist through the settings when Persist is set.
    TProgrammerForm(IUi& ui, IPortIO& port, IClock& clock, bool persist = true, QWidget* parent = nullptr);
    // When persisting, saves the options and the port field, but only the ones that differ from
    // what was loaded.
    ~TProgrammerForm() override;

    // Gives callers and tests direct access to the owned model.
    TProgrammer& Programmer() { return programmer_; }
    // Where a run that went through reports what it wrote.
    void SetStatusSink(IStatusSink* sink) { status_ = sink; }

    // Port readiness and its reason come from the raw port, not the inverting wrapper.
    bool PortReady() const override { return port_.Ready(); }
    std::string PortReason() const override { return port_.Reason(); }
    bool Open(const TChip& chip, bool monitor) override;
    void ResetPulse() override;
    bool InvertedSignals() const override { return programmer_.Options.InvertedSignals; }
    void SetLanguage(char letter) override;
    void ChipLoaded(TChip& chip) override;
    // Counter persistence passes straight through to the model.
    void LoadCounterFromIni(const TIniFile& ini) override { programmer_.LoadCounterFromIni(ini); }
    void SaveCounterToIni(TIniFile& ini) const override { programmer_.SaveCounterToIni(ini); }

    // The widgets, for tests.
    QTabWidget* Pages() const { return pages_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* SkipButton() const { return skip_; }
    QPushButton* CancelButton() const { return cancel_; }
    QLabel* PortErrorLabel() const { return portErrors_; }
    QLabel* CounterLabel() const { return counter_; }
    QProgressBar* ProgressBar() const { return bar_; }
    QCheckBox* WriteFuseBitsCheckBox() const { return writeFuses_; }
    QCheckBox* WriteLockBitsCheckBox() const { return writeLocks_; }
    const std::vector<QCheckBox*>& FuseBoxes() const { return fuseBoxes_; }
    QComboBox* LockBitsComboBox() const { return lock_; }
    QComboBox* BootLockBits0ComboBox() const { return boot0_; }
    QComboBox* BootLockBits1ComboBox() const { return boot1_; }
    QLineEdit* PortEdit() const { return portEdit_; }
    const std::array<QLabel*, 6>& ConnectionPins() const { return pins_; }
    const std::array<QLabel*, 6>& ConnectionLines() const { return connection_; }
    QWidget* ConnectPage() const { return connectPage_; }

    // Shows the dialog without running its loop (tests): as Open before exec().
    void Prepare(const TChip& chip, bool monitor);

protected:
    // Escape and the close button cancel the run instead of closing the dialog.
    void reject() override;

private:
    // IProgrammerHost
    void SetProgressCaption(const std::string& caption) override;
    void SetProgress(int percent) override;
    void SetPortErrorText(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;
    void ProcessMessages() override;
    void EnableControls(bool enabled) override;
    void ModelChanged() override;
    void Close() override;

    void Build();
    void BuildFuseBoxes();
    void ApplyTexts();
    void PageChanged(int index);
    void FuseBitsClicked(bool checked);
    void CounterClicked(bool checked);

    IUi& ui_;
    IPortIO& port_;
    // Wraps port_ and carries the inverted-signal flag that the options drive. The model reaches
    // the port only through it.
    TLPT lpt_;
    TAVRMessages messages_;
    // Declared after lpt_ and messages_ because its constructor takes both, plus this dialog as
    // its host.
    TProgrammer programmer_;
    // Null until the first ChipLoaded.
    TChip* chip_ = nullptr;
    bool persist_;
    // The options as loaded at construction. The destructor saves only if the current ones differ.
    TProgrammerOptions loadedOptions_;
    bool monitor_ = false;
    // True while ModelChanged copies the model into the widgets; the handlers skip writing back
    // during that time.
    bool updating_ = false;
    IStatusSink* status_ = nullptr;
    // The device read at construction, compared with the field on destruction.
    std::string loadedPort_;

    QGroupBox* progressGroup_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* chipLabel_ = nullptr;
    QLabel* portErrors_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QWidget *operationsPage_ = nullptr, *lockPage_ = nullptr, *fusePage_ = nullptr, *connectPage_ = nullptr,
            *counterPage_ = nullptr, *optionsPage_ = nullptr;
    QGroupBox* operationsGroup_ = nullptr;
    QCheckBox *checkDevice_ = nullptr, *erase_ = nullptr, *writePgm_ = nullptr, *writeEEPROM_ = nullptr,
              *writeLocks_ = nullptr, *writeFuses_ = nullptr;
    QLabel *lockLabel_ = nullptr, *boot0Label_ = nullptr, *boot1Label_ = nullptr;
    QComboBox *lock_ = nullptr, *boot0_ = nullptr, *boot1_ = nullptr;
    QGroupBox* fuseGroup_ = nullptr;
    QLabel* fuseHint_ = nullptr;
    // Created on fuseGroup_ and deleted by BuildFuseBoxes. Box i matches the model's FuseBits[i].
    std::vector<QCheckBox*> fuseBoxes_;
    QGroupBox* connectGroup_ = nullptr;
    // Each connection line in two columns: the port pin, and the chip's line.
    std::array<QLabel*, 6> pins_{};
    std::array<QLabel*, 6> connection_{};
    QGroupBox* counterGroup_ = nullptr;
    QLabel* counter_ = nullptr;
    QCheckBox* enableCounter_ = nullptr;
    QCheckBox *inverted_ = nullptr, *lowerSpeed_ = nullptr, *exchangeVerification_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QLineEdit* portEdit_ = nullptr;
    QPushButton *start_ = nullptr, *skip_ = nullptr, *cancel_ = nullptr;
};

} // namespace zk
