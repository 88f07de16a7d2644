#include "ProjectOptionsForm.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/ui/InputPicture.h"
#include "common/ui/ModalDialog.h"
#include "common/ui/RangeSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zk {

namespace {

constexpr int kChipPage = 0, kCPUPage = 1;

// The picture of the EEPROM write sequence: white, the bitmap at the top left.
class TPictureBox final : public QWidget {
public:
    explicit TPictureBox(QWidget* parent) : QWidget(parent) { setMinimumSize(240, 230); }
    void SetImage(const QImage& image) {
        image_ = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!image_.isNull()) painter.drawImage(0, 0, image_);
    }

private:
    QImage image_;
};

struct TCaptions {
    const char* Cancel;
    const char* Apply;
    const char* Caption;
    const char* ChipSheet;
    const char* ChipGroup;
    const char* Clock;
    const char* EELabel0;
    const char* Lock;
    const char* EELabel1;
    const char* After;
    const char* Before;
    const char* EELabel2;
};

const TCaptions kEnglish{"Cancel", "Apply", "Project options", "Chip", "Select chip type", "Clock frequency, Hz:",
                         "Write to EEPROM macrooperations", "Lock global interrupt", "Wait EEWE=0:",
                         "after write operation", "before write operation", "Operations:"};
const TCaptions kRussian{"Отмена", "Применить", "Опции проекта", "Кристалл", "Выберите тип кристалла",
                         "Тактовая частота, Гц:", "Макрооперации записи в EEPROM", "Блокировка гл. прерывания",
                         "Ожидание EEWE=0:", "после операции записи", "перед операцией записи", "Операции:"};

} // namespace

TProjectOptionsForm::TProjectOptionsForm(QWidget* parent, TChip& chip, TEEMacroOptions& options,
                                         std::filesystem::path folder)
    : QDialog(parent), chip_(chip), options_(options), folder_(std::move(folder)), selector_(chip, folder_),
      caption_(new QLabel(this)), pages_(new QTabWidget(this)), apply_(new QPushButton(this)),
      cancel_(new QPushButton(this)) {
    setModal(true);
    auto* column = new QVBoxLayout(this);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    column->addWidget(caption_);
    column->addWidget(pages_, 1);

    chipPage_ = new QWidget;
    auto* chipColumn = new QVBoxLayout(chipPage_);
    chipGroup_ = new QGroupBox(chipPage_);
    auto* group = new QGridLayout(chipGroup_);
    chipList_ = new QComboBox(chipGroup_);
    group->addWidget(chipList_, 0, 0, 1, 2);
    const char* spaceNames[] = {"Program:", "SRAM:", "EEPROM:"};
    for (int i = 0; i < 3; ++i) {
        group->addWidget(new QLabel(QString::fromLatin1(spaceNames[i]), chipGroup_), i + 1, 0);
        spaces_[static_cast<size_t>(i)] = new QLabel(chipGroup_);
        group->addWidget(spaces_[static_cast<size_t>(i)], i + 1, 1);
    }
    chipColumn->addWidget(chipGroup_);
    chipColumn->addStretch(1);
    pages_->addTab(chipPage_, QString());

    auto* cpuPage = new QWidget;
    auto* cpuColumn = new QVBoxLayout(cpuPage);
    clockLabel_ = new QLabel(cpuPage);
    clock_ = new TRangeSpinBox(cpuPage);
    clock_->setRange(1, 20000000);
    clock_->setValue(4000000);
    cpuColumn->addWidget(clockLabel_);
    cpuColumn->addWidget(clock_);
    vcc_[0] = new QRadioButton(QStringLiteral("Vcc = 5.0 V"), cpuPage);
    vcc_[1] = new QRadioButton(QStringLiteral("Vcc = 3.0 V"), cpuPage);
    vcc_[0]->setChecked(true);
    cpuColumn->addWidget(vcc_[0]);
    cpuColumn->addWidget(vcc_[1]);
    cpuColumn->addStretch(1);
    pages_->addTab(cpuPage, QStringLiteral("CPU"));

    auto* eePage = new QWidget;
    auto* eeGrid = new QGridLayout(eePage);
    for (QLabel*& label : eeLabels_) label = new QLabel(eePage);
    lock_ = new QCheckBox(eePage);
    auto* waitGroup = new QWidget(eePage);
    auto* waitColumn = new QVBoxLayout(waitGroup);
    waitColumn->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton*& button : wait_) {
        button = new QRadioButton(waitGroup);
        waitColumn->addWidget(button);
    }
    picture_ = new TPictureBox(eePage);
    eeGrid->addWidget(eeLabels_[0], 0, 0, 1, 2);
    eeGrid->addWidget(lock_, 1, 0, 1, 2);
    eeGrid->addWidget(eeLabels_[1], 2, 0);
    eeGrid->addWidget(waitGroup, 3, 0);
    eeGrid->addWidget(eeLabels_[2], 2, 1);
    eeGrid->addWidget(picture_, 3, 1, 2, 1);
    eeGrid->setRowStretch(4, 1);
    pages_->addTab(eePage, QStringLiteral("EE Macro"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    column->addLayout(buttons);
    apply_->setDefault(true);

    connect(chipList_, &QComboBox::activated, this, [this](int index) {
        selector_.Choose(index);
        FillChips();
    });
    connect(lock_, &QCheckBox::clicked, this, [this] { ShowPicture(); });
    for (QRadioButton* button : wait_) connect(button, &QRadioButton::clicked, this, [this] { ShowPicture(); });
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    SetLanguage('E');
}

void TProjectOptionsForm::SetLanguage(char letter) {
    if (letter != 'E' && letter != 'R') return;
    const TCaptions& c = letter == 'E' ? kEnglish : kRussian;
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
    cancel_->setText(text(c.Cancel));
    apply_->setText(text(c.Apply));
    caption_->setText(text(c.Caption));
    setWindowTitle(text(c.Caption));
    pages_->setTabText(kChipPage, text(c.ChipSheet));
    chipGroup_->setTitle(text(c.ChipGroup));
    clockLabel_->setText(text(c.Clock));
    eeLabels_[0]->setText(text(c.EELabel0));
    lock_->setText(text(c.Lock));
    eeLabels_[1]->setText(text(c.EELabel1));
    wait_[0]->setText(text(c.After));
    wait_[1]->setText(text(c.Before));
    eeLabels_[2]->setText(text(c.EELabel2));
}

TProjectOptionsForm::TResult TProjectOptionsForm::ShowChipPage() { return ShowOn(kChipPage); }

void TProjectOptionsForm::ShowCPUPage() { ShowOn(kCPUPage); }

TProjectOptionsForm::TResult TProjectOptionsForm::ShowOn(int page) {
    pages_->setCurrentIndex(page);
    selector_.FillList();
    FillChips();
    chipList_->setEnabled(!CanChangeChip || CanChangeChip());
    const TCustomCPU& cpu = chip_.Components.CPU;
    clock_->setValue(cpu.ClockFrequency);
    vcc_[cpu.OperatingVoltage == 1 ? 1 : 0]->setChecked(true);
    lock_->setChecked(options_.LockGlobalInterrupt);
    wait_[options_.WaitEEWEBefore ? 1 : 0]->setChecked(true);
    ShowPicture();
    ExecFromActiveWindow(*this);
    return {selector_.Changed, selector_.Cancelled};
}

void TProjectOptionsForm::FillChips() {
    const QSignalBlocker block(chipList_);
    chipList_->clear();
    for (const std::string& name : selector_.Names()) chipList_->addItem(QString::fromStdString(name));
    chipList_->setCurrentIndex(selector_.Selected());
    ShowSpaces();
}

void TProjectOptionsForm::ShowSpaces() {
    const std::array<std::string, 3> texts = selector_.SpaceTexts();
    for (size_t i = 0; i < spaces_.size(); ++i) spaces_[i]->setText(QString::fromStdString(texts[i]));
}

void TProjectOptionsForm::ShowPicture() {
    const auto file = EEPictureFile(folder_, EEPictureNumber(lock_->isChecked(), wait_[1]->isChecked()));
    static_cast<TPictureBox*>(picture_)->SetImage(file ? ReadInputPicture(*file) : QImage());
}

void TProjectOptionsForm::Apply() {
    if (!selector_.Apply()) {
        Beep();
        return;
    }
    TCustomCPU& cpu = chip_.Components.CPU;
    const uint8_t voltage = vcc_[1]->isChecked() ? 1 : 0;
    const TEEMacroOptions chosen{wait_[1]->isChecked(), lock_->isChecked(), options_.HasEEMWE};
    const bool changed = selector_.Changed || cpu.ClockFrequency != clock_->value() ||
                         cpu.OperatingVoltage != voltage || chosen.WaitEEWEBefore != options_.WaitEEWEBefore ||
                         chosen.LockGlobalInterrupt != options_.LockGlobalInterrupt;
    cpu.ClockFrequency = clock_->value();
    cpu.OperatingVoltage = voltage;
    options_ = chosen;
    if (changed && MarkChanged) MarkChanged();
    accept();
}

void TProjectOptionsForm::reject() {
    selector_.Cancel();
    FillChips();
    QDialog::reject();
}

} // namespace zk
