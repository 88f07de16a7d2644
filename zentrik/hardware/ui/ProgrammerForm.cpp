/*
 * Builds the modal programming dialog and keeps it in step with the TProgrammer model it owns. The
 * widgets write the user's changes straight into the model's Choices, Options and fuse bits.
 * ModelChanged copies the model back into the widgets under the updating_ flag, so those writes
 * don't echo back. The dialog is also the model's host: the model calls it back for progress,
 * errors, confirmations, event pumping and closing. Options and the port device are read from the
 * user's settings at construction when persistence is on, and written back on destruction only if
 * they differ from what was loaded.
 */
#include "ProgrammerForm.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/hardware/PpdevPort.h"
#include "zentrik/workspace/Ui.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zk {

namespace {

using T = TProgrammerText;

// Each call opens the user-scope native settings under "Zentrik". Load and save both go through
// here, so they address the same store.
QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik")); }

const char* const kGroup = "Programmer Options";

// Labels start empty. ApplyTexts and Prepare give them their words, so a language switch can
// rewrite them all.
QLabel* Label(QWidget* parent) { return new QLabel(parent); }

} // namespace

// Each value falls back to the matching field of a default TProgrammerOptions when its key is
// absent, so a first run gets the defaults.
TProgrammerOptions LoadProgrammerOptions() {
    QSettings settings = Settings();
    settings.beginGroup(kGroup);
    TProgrammerOptions options;
    // The key strings here must match those in SaveProgrammerOptions character for character, or a
    // saved value is never found again.
    options.InvertedSignals = settings.value("Inverted Signals", options.InvertedSignals).toBool();
    options.LowerSpeed = settings.value("Lower Speed", options.LowerSpeed).toBool();
    options.EnableCounter = settings.value("EnableCounter", options.EnableCounter).toBool();
    options.ExchangeVerification = settings.value("ExchangeVerifivation", options.ExchangeVerification).toBool();
    return options;
}

void SaveProgrammerOptions(const TProgrammerOptions& options) {
    QSettings settings = Settings();
    settings.beginGroup(kGroup);
    settings.setValue("Inverted Signals", options.InvertedSignals);
    settings.setValue("Lower Speed", options.LowerSpeed);
    settings.setValue("EnableCounter", options.EnableCounter);
    settings.setValue("ExchangeVerifivation", options.ExchangeVerification);
}

// With no saved "Port" entry in the group, this returns TPpdevPort::kDefaultDevice.
std::string ProgrammerPortDevice() {
    QSettings settings = Settings();
    settings.beginGroup(kGroup);
    return settings.value("Port", QString::fromLatin1(TPpdevPort::kDefaultDevice)).toString().toStdString();
}

void SaveProgrammerPortDevice(const std::string& device) {
    QSettings settings = Settings();
    settings.beginGroup(kGroup);
    settings.setValue("Port", QString::fromStdString(device));
}

// Members are set up in declaration order, so lpt_ (wrapping the given port) and messages_ exist
// before programmer_ takes them.
TProgrammerForm::TProgrammerForm(IUi& ui, IPortIO& port, IClock& clock, bool persist, QWidget* parent)
    : QDialog(parent), ui_(ui), port_(port), lpt_(port), programmer_(lpt_, clock, *this, messages_), persist_(persist) {
    // Without persistence, the model and loadedOptions_ both keep the default options, and the
    // destructor finds nothing changed.
    if (persist_) programmer_.Options = loadedOptions_ = LoadProgrammerOptions();
    // The wrapper's polarity must follow the loaded options from the start, not only after a
    // checkbox toggles.
    lpt_.Inverted = programmer_.Options.InvertedSignals;
    loadedPort_ = persist_ ? ProgrammerPortDevice() : std::string(TPpdevPort::kDefaultDevice);
    Build();
    // Build has to run first: it creates portEdit_ and every widget that ApplyTexts and
    // ModelChanged touch.
    portEdit_->setText(QString::fromStdString(loadedPort_));
    ApplyTexts();
    ModelChanged();
}

TProgrammerForm::~TProgrammerForm() {
    // Options that were never changed leave the settings untouched.
    const TProgrammerOptions& o = programmer_.Options;
    const bool changed = o.InvertedSignals != loadedOptions_.InvertedSignals || o.LowerSpeed != loadedOptions_.LowerSpeed ||
                         o.EnableCounter != loadedOptions_.EnableCounter ||
                         o.ExchangeVerification != loadedOptions_.ExchangeVerification;
    if (persist_ && changed) SaveProgrammerOptions(o);
    // The field is trimmed so that surrounding spaces don't count as a new device. An empty field
    // keeps the saved device.
    const std::string port = portEdit_->text().trimmed().toStdString();
    if (persist_ && !port.empty() && port != loadedPort_) SaveProgrammerPortDevice(port);
}

void TProgrammerForm::Build() {
    setModal(true);
    // Wide enough for all six page tabs in either language.
    setMinimumWidth(620);
    auto* layout = new QVBoxLayout(this);

    progressGroup_ = new QGroupBox(this);
    auto* progress = new QVBoxLayout(progressGroup_);
    chipLabel_ = Label(progressGroup_);
    bar_ = new QProgressBar(progressGroup_);
    bar_->setRange(0, 100);
    portErrors_ = Label(progressGroup_);
    auto* row = new QHBoxLayout;
    row->addWidget(chipLabel_);
    row->addStretch();
    row->addWidget(portErrors_);
    progress->addLayout(row);
    progress->addWidget(bar_);
    layout->addWidget(progressGroup_);

    pages_ = new QTabWidget(this);
    layout->addWidget(pages_);

    operationsPage_ = new QWidget;
    operationsGroup_ = new QGroupBox(operationsPage_);
    auto* operations = new QVBoxLayout(operationsGroup_);
    for (QCheckBox** box : {&checkDevice_, &erase_, &writePgm_, &writeEEPROM_, &writeLocks_, &writeFuses_}) {
        *box = new QCheckBox(operationsGroup_);
        operations->addWidget(*box);
    }
    (new QVBoxLayout(operationsPage_))->addWidget(operationsGroup_);
    // Tabs get empty titles here. ApplyTexts names them by index 0 to 5, so the add order of the
    // six pages must match its order.
    pages_->addTab(operationsPage_, {});

    lockPage_ = new QWidget;
    auto* locks = new QGridLayout(lockPage_);
    lockLabel_ = Label(lockPage_);
    boot0Label_ = Label(lockPage_);
    boot1Label_ = Label(lockPage_);
    lock_ = new QComboBox(lockPage_);
    boot0_ = new QComboBox(lockPage_);
    boot1_ = new QComboBox(lockPage_);
    locks->addWidget(lockLabel_, 0, 0);
    locks->addWidget(lock_, 0, 1);
    locks->addWidget(boot0Label_, 1, 0);
    locks->addWidget(boot0_, 1, 1);
    locks->addWidget(boot1Label_, 2, 0);
    locks->addWidget(boot1_, 2, 1);
    locks->setRowStretch(3, 1);
    pages_->addTab(lockPage_, {});

    fusePage_ = new QWidget;
    fuseGroup_ = new QGroupBox(fusePage_);
    // The grid stays empty until BuildFuseBoxes fills it after a chip loads.
    fuseGroup_->setLayout(new QGridLayout);
    fuseHint_ = Label(fusePage_);
    fuseHint_->setStyleSheet("color: red; font-weight: bold;");
    auto* fuses = new QVBoxLayout(fusePage_);
    fuses->addWidget(fuseGroup_);
    fuses->addWidget(fuseHint_);
    pages_->addTab(fusePage_, {});

    connectPage_ = new QWidget;
    connectGroup_ = new QGroupBox(connectPage_);
    auto* connectLayout = new QGridLayout(connectGroup_);
    // Each connection line gets one row: the pin label in column 0 and the chip's line in column
    // 1, which stretches.
    for (std::size_t i = 0; i < connection_.size(); ++i) {
        pins_[i] = Label(connectGroup_);
        connection_[i] = Label(connectGroup_);
        connectLayout->addWidget(pins_[i], static_cast<int>(i), 0);
        connectLayout->addWidget(connection_[i], static_cast<int>(i), 1);
    }
    connectLayout->setColumnStretch(1, 1);
    // A stretching row after the last line keeps the rows packed at the top.
    connectLayout->setRowStretch(static_cast<int>(connection_.size()), 1);
    (new QVBoxLayout(connectPage_))->addWidget(connectGroup_);
    pages_->addTab(connectPage_, {});

    counterPage_ = new QWidget;
    counterGroup_ = new QGroupBox(counterPage_);
    auto* counterLayout = new QVBoxLayout(counterGroup_);
    counter_ = Label(counterGroup_);
    QFont font(QStringLiteral("Courier New"));
    font.setBold(true);
    font.setPixelSize(20);
    counter_->setFont(font);
    counter_->setStyleSheet("color: blue;");
    enableCounter_ = new QCheckBox(counterGroup_);
    counterLayout->addWidget(counter_);
    counterLayout->addWidget(enableCounter_);
    (new QVBoxLayout(counterPage_))->addWidget(counterGroup_);
    pages_->addTab(counterPage_, {});

    optionsPage_ = new QWidget;
    auto* options = new QVBoxLayout(optionsPage_);
    for (QCheckBox** box : {&inverted_, &lowerSpeed_, &exchangeVerification_}) {
        *box = new QCheckBox(optionsPage_);
        options->addWidget(*box);
    }
    auto* portRow = new QHBoxLayout;
    portLabel_ = Label(optionsPage_);
    portEdit_ = new QLineEdit(optionsPage_);
    portLabel_->setBuddy(portEdit_);
    portRow->addWidget(portLabel_);
    portRow->addWidget(portEdit_, 1);
    options->addLayout(portRow);
    options->addStretch();
    pages_->addTab(optionsPage_, {});

    auto* buttons = new QHBoxLayout;
    start_ = new QPushButton(this);
    skip_ = new QPushButton(this);
    cancel_ = new QPushButton(this);
    start_->setDefault(true);
    buttons->addStretch();
    for (QPushButton* button : {start_, skip_, cancel_}) buttons->addWidget(button);
    layout->addLayout(buttons);

    // After Start returns, a run the model lets go on reports its programmed text to the status
    // sink, if one was set.
    connect(start_, &QPushButton::clicked, this, [this] {
        programmer_.Start();
        if (programmer_.GoOn() && status_) status_->ShowStatusMessage(programmer_.ProgrammedText());
    });
    connect(skip_, &QPushButton::clicked, this, [this] { programmer_.Skip(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { programmer_.Cancel(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
    // clicked fires only for the user's own clicks, not for ModelChanged's setChecked. So a
    // refresh doesn't set off the chip reads in FuseBitsClicked, nor the recount in
    // CounterClicked.
    connect(writeFuses_, &QCheckBox::clicked, this, [this](bool checked) { FuseBitsClicked(checked); });
    connect(enableCounter_, &QCheckBox::clicked, this, [this](bool checked) { CounterClicked(checked); });
    // The choices live in the model as they are made: the model changes them too (a chip
    // load resets the locks) and the window then shows what the model holds.
    for (auto [box, choice] : {std::pair{checkDevice_, &TProgrammerChoices::CheckDevice},
                               std::pair{erase_, &TProgrammerChoices::ChipErase},
                               std::pair{writePgm_, &TProgrammerChoices::WritePgm},
                               std::pair{writeEEPROM_, &TProgrammerChoices::WriteEEPROM},
                               std::pair{writeLocks_, &TProgrammerChoices::WriteLockBits}})
        connect(box, &QCheckBox::toggled, this, [this, choice](bool checked) {
            // updating_ is set while ModelChanged copies the model into the widgets. Without the
            // check, those toggles would write the same values straight back.
            if (!updating_) programmer_.Choices.*choice = checked;
        });
    for (auto [box, option] : {std::pair{inverted_, &TProgrammerOptions::InvertedSignals},
                               std::pair{lowerSpeed_, &TProgrammerOptions::LowerSpeed},
                               std::pair{exchangeVerification_, &TProgrammerOptions::ExchangeVerification}})
        connect(box, &QCheckBox::toggled, this, [this, option](bool checked) {
            if (updating_) return;
            programmer_.Options.*option = checked;
            // The port wrapper follows the inverted option at once, so the next port access
            // already uses the new polarity.
            lpt_.Inverted = programmer_.Options.InvertedSignals;
        });
    for (auto [box, choice] : {std::pair{lock_, &TProgrammerChoices::LockMode},
                               std::pair{boot0_, &TProgrammerChoices::BootLock0},
                               std::pair{boot1_, &TProgrammerChoices::BootLock1}})
        connect(box, &QComboBox::currentIndexChanged, this, [this, choice](int index) {
            // A cleared or empty combo box reports index -1, which is stored as 0.
            if (!updating_) programmer_.Choices.*choice = std::max(0, index);
        });
}

// Rewrites every visible word from the model's current texts. It is called at construction and
// after a language switch.
void TProgrammerForm::ApplyTexts() {
    const TProgrammerTexts& t = programmer_.Texts;
    const auto text = [&t](T id) { return FromCore(t[id]); };
    pages_->setTabText(0, text(T::OperationsTab));
    pages_->setTabText(1, text(T::LockBitsTab));
    pages_->setTabText(2, text(T::FuseBitsTab));
    pages_->setTabText(3, text(T::ConnectTab));
    pages_->setTabText(4, text(T::CounterTab));
    pages_->setTabText(5, text(T::OptionsTab));
    start_->setText(text(T::Start));
    skip_->setText(text(T::Skip));
    cancel_->setText(text(T::Cancel));
    checkDevice_->setText(text(T::CheckDevice));
    erase_->setText(text(T::ChipErase));
    writePgm_->setText(text(T::WritePgm));
    writeEEPROM_->setText(text(T::WriteEEPROM));
    writeLocks_->setText(text(T::WriteLockBits));
    writeFuses_->setText(text(T::WriteFuseBits));
    lockLabel_->setText(text(T::LockBitsLabel));
    boot0Label_->setText(text(T::BootLockBits0));
    boot1Label_->setText(text(T::BootLockBits1));
    inverted_->setText(text(T::InvertedSignals));
    lowerSpeed_->setText(text(T::LowerSpeed));
    exchangeVerification_->setText(text(T::ExchangeVerification));
    portLabel_->setText(text(T::PortLabel));
    portEdit_->setToolTip(text(T::PortHint));
    connectGroup_->setTitle(text(T::ConnectGroup));
    counterGroup_->setTitle(text(T::CounterGroup));
    enableCounter_->setText(text(T::EnableCounter));
    fuseGroup_->setTitle(text(T::FuseBitsTab));
    fuseHint_->setText(text(T::FuseBitsHint));
    const TProgrammerChoices& c = programmer_.Choices;
    // The blocker stops clear() and addItems() from emitting index changes that would overwrite
    // the model's choice (clear reports -1, stored as 0) before setCurrentIndex restores it.
    const auto fill = [](QComboBox* box, const QStringList& items, int choice) {
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(choice);
    };
    fill(lock_, {text(T::NoMemoryLock), text(T::FurtherProgramming), text(T::FurtherProgrammingVerify)}, c.LockMode);
    const QStringList boot{text(T::BootNoRestrictions), text(T::BootNoSPM), text(T::BootNoLPMSPM), text(T::BootNoRead)};
    fill(boot0_, boot, c.BootLock0);
    fill(boot1_, boot, c.BootLock1);
    setWindowTitle(text(monitor_ ? T::CaptionMonitor : T::Caption));
}

// messages_ and the model switch first, so ApplyTexts reads the new language.
void TProgrammerForm::SetLanguage(char letter) {
    messages_.SetLanguage(letter);
    programmer_.SetLanguage(letter);
    ApplyTexts();
    // While a run is going, the progress title shows the current step, so it is left alone until
    // the run ends.
    if (!programmer_.Running()) progressGroup_->setTitle(FromCore(programmer_.Texts[T::Progress]));
}

// chip_ is kept so that CounterClicked can reserve counter bytes again when the option changes.
void TProgrammerForm::ChipLoaded(TChip& chip) {
    chip_ = &chip;
    // A chip with an empty name clears the model's chip instead of setting it.
    if (chip.GetChipName().empty()) programmer_.ClearChip();
    else programmer_.SetChip(chip);
    programmer_.ReserveCounterBytes(chip);
    BuildFuseBoxes();
    ModelChanged();
}

// Deletes the old boxes and adds one per fuse bit the model now holds. Boxes fill columns of ten,
// so index 23 lands at row 3, column 2. Boxes whose write pattern is negative exist but stay
// hidden, which keeps box i aligned with FuseBits[i].
void TProgrammerForm::BuildFuseBoxes() {
    for (QCheckBox* box : fuseBoxes_) delete box;
    fuseBoxes_.clear();
    auto* grid = static_cast<QGridLayout*>(fuseGroup_->layout());
    const std::vector<TBitRecord>& bits = programmer_.Bits.FuseBits;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        auto* box = new QCheckBox(FromCore(bits[i].Name), fuseGroup_);
        box->setVisible(bits[i].Write.Pattern >= 0);
        grid->addWidget(box, static_cast<int>(i % 10), static_cast<int>(i / 10));
        // Each handler captures its index, so the model's fuse list must keep the same length
        // until the next rebuild.
        connect(box, &QCheckBox::toggled, this, [this, i](bool checked) {
            if (!updating_) programmer_.Bits.FuseBits[i].Checked = checked;
        });
        fuseBoxes_.push_back(box);
    }
}

void TProgrammerForm::Prepare(const TChip& chip, bool monitor) {
    monitor_ = monitor;
    programmer_.Image = TProgramImage::FromModel(chip);
    skip_->setVisible(monitor);
    // The texts put the chip's line a tab or two after the pin: a column of its own lines
    // them up whatever the font.
    const auto lines = programmer_.ConnectionTexts(monitor);
    // Each text holds the pin, one or more tabs, then the chip's line: "A\t\tB" yields "A" and
    // "B". A line with no tab fills only the pin column. There must be no more lines than the six
    // label rows.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t tab = lines[i].find('\t');
        pins_[i]->setText(FromCore(lines[i].substr(0, tab)));
        connection_[i]->setText(tab == std::string::npos ? QString() : FromCore(lines[i].substr(lines[i].find_last_of('\t') + 1)));
    }
    chipLabel_->setText(FromCore(programmer_.ChipName()));
    setWindowTitle(FromCore(programmer_.Texts[monitor ? T::CaptionMonitor : T::Caption]));
    pages_->setCurrentIndex(0);
    programmer_.Show();
    ModelChanged();
    start_->setFocus();
}

// exec() blocks in the modal loop until Close calls done(). The result is the model's GoOn, not
// the dialog's code.
bool TProgrammerForm::Open(const TChip& chip, bool monitor) {
    Prepare(chip, monitor);
    exec();
    return programmer_.GoOn();
}

// A port failure shows its own message, and any other port error shows the verifying-error text.
// Neither escapes this method.
void TProgrammerForm::ResetPulse() {
    try {
        programmer_.ResetPulse();
    } catch (const EPortFailure& failure) {
        ShowError(failure.what());
    } catch (const EPortError&) {
        ShowError(programmer_.Texts[T::PortVerifyingError]);
    }
}

// Switching to the counter or fuse page reads those values from the chip. Nothing is read while a
// run is going or while a refresh is moving the widgets.
void TProgrammerForm::PageChanged(int index) {
    if (updating_ || programmer_.Running()) return;
    if (index == pages_->indexOf(counterPage_)) programmer_.ReadCounterPage();
    else if (index == pages_->indexOf(fusePage_)) programmer_.ReadFuseBits();
}

// Turning fuse writing on reads the fuses first, so the boxes start from the chip's current bits.
void TProgrammerForm::FuseBitsClicked(bool checked) {
    programmer_.Choices.WriteFuseBits = checked;
    if (checked) programmer_.ReadFuseBits();
}

// The counter bytes are reserved again for the loaded chip. ModelChanged then shows or hides the
// counter to match the option.
void TProgrammerForm::CounterClicked(bool checked) {
    programmer_.Options.EnableCounter = checked;
    if (chip_) programmer_.ReserveCounterBytes(*chip_);
    ModelChanged();
}

// Without a call to the base reject, the dialog stays open; the model closes it through Close.
void TProgrammerForm::reject() {
    // The window's close button and Escape act as Cancel.
    programmer_.Cancel();
}

// ---------------------------------------------------------------- the model's host

void TProgrammerForm::SetProgressCaption(const std::string& caption) { progressGroup_->setTitle(FromCore(caption)); }

void TProgrammerForm::SetProgress(int percent) { bar_->setValue(percent); }

void TProgrammerForm::SetPortErrorText(const std::string& text) { portErrors_->setText(FromCore(text)); }

void TProgrammerForm::ShowError(const std::string& text) {
    QApplication::beep();
    ui_.ShowError(text);
}

void TProgrammerForm::ShowMessage(const std::string& text) { ui_.ShowInformation(text); }

bool TProgrammerForm::Confirm(const std::string& question) { return ui_.AskOkNo(question); }

// Pumps pending events, so the dialog repaints and a Cancel click reaches the model during a long
// run.
void TProgrammerForm::ProcessMessages() { QCoreApplication::processEvents(); }

// Disabling pages_ also disables every widget on its tabs, including the combo boxes and fuse
// boxes. cancel_ is left out, so a run can still be stopped.
void TProgrammerForm::EnableControls(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{start_, skip_, checkDevice_, erase_, writePgm_, writeEEPROM_,
                                                       writeLocks_, writeFuses_, inverted_, lowerSpeed_, lockLabel_,
                                                       pages_})
        w->setEnabled(enabled);
}

// Copies the whole model into the widgets. updating_ stays set throughout, so the toggled and
// index handlers ignore these changes.
void TProgrammerForm::ModelChanged() {
    updating_ = true;
    const TProgrammerChoices& c = programmer_.Choices;
    const TProgrammerOptions& o = programmer_.Options;
    checkDevice_->setChecked(c.CheckDevice);
    erase_->setChecked(c.ChipErase);
    writePgm_->setChecked(c.WritePgm);
    writeEEPROM_->setChecked(c.WriteEEPROM);
    writeLocks_->setChecked(c.WriteLockBits);
    writeFuses_->setChecked(c.WriteFuseBits);
    lock_->setCurrentIndex(c.LockMode);
    boot0_->setCurrentIndex(c.BootLock0);
    boot1_->setCurrentIndex(c.BootLock1);
    inverted_->setChecked(o.InvertedSignals);
    lowerSpeed_->setChecked(o.LowerSpeed);
    enableCounter_->setChecked(o.EnableCounter);
    exchangeVerification_->setChecked(o.ExchangeVerification);
    counter_->setText(QString::number(programmer_.Counter));
    counter_->setVisible(o.EnableCounter);
    const TLockFuseBits& bits = programmer_.Bits;
    // Only as many boxes as both lists hold are set, in case the model's fuse list and the boxes
    // differ in length.
    for (std::size_t i = 0; i < fuseBoxes_.size() && i < bits.FuseBits.size(); ++i)
        fuseBoxes_[i]->setChecked(bits.FuseBits[i].Checked);
    // Each lock combo and its label are shown only when the chip's bits include that lock.
    lock_->setVisible(bits.HasLock(TLockFuseBits::LockBit1));
    lockLabel_->setVisible(bits.HasLock(TLockFuseBits::LockBit1));
    boot0_->setVisible(bits.HasLock(TLockFuseBits::BootLockBit01));
    boot0Label_->setVisible(bits.HasLock(TLockFuseBits::BootLockBit01));
    boot1_->setVisible(bits.HasLock(TLockFuseBits::BootLockBit11));
    boot1Label_->setVisible(bits.HasLock(TLockFuseBits::BootLockBit11));
    updating_ = false;
}

// Does nothing when the dialog isn't shown. Otherwise it ends the modal loop, Accepted when the
// model goes on and Rejected when it doesn't.
void TProgrammerForm::Close() {
    if (isVisible()) done(programmer_.GoOn() ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace zk
