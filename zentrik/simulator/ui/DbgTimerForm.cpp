#include "DbgTimerForm.h"

#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/widgets/ListLabel.h"
#include "zentrik/simulator/CustomScreen.h"
#include "zentrik/simulator/DbgTimer.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zk {

namespace {

constexpr const char* kCodeKeys[] = {"Prescaler_Code", "TCNT_Code",     "OCRA_Code",     "OCRB_Code", "OCRC_Code",
                                     "OCRA_Buf_Code",  "OCRB_Buf_Code", "OCRC_Buf_Code", "ICR_Code",  "TEMP_Code"};
constexpr const char* kCaptions[] = {"Prescaler : ",   "TCNT : ",        "OCRA : ",        "OCRB : ", "OCRC : ",
                                     "OCRA Buffer : ", "OCRB Buffer : ", "OCRC Buffer : ", "ICR : ",  "TEMP : "};
constexpr const char* kChannels = "ABC";
// The tags of the list labels, after those of the integer labels.
enum TListTag { CSTag = 100, WGMTag, COMTag };

// A grid of one tab: rows of a caption and its value, and check boxes.
QGridLayout* Page(QTabWidget* tabs, const QString& title) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    tabs->addTab(page, title);
    return grid;
}

std::array<QLabel*, 2> Row(QGridLayout* grid, const QString& caption) {
    auto* parent = grid->parentWidget();
    auto* captionLabel = new QLabel(caption, parent);
    auto* valueLabel = new QLabel(parent);
    const int row = grid->rowCount();
    grid->addWidget(captionLabel, row, 0, Qt::AlignRight);
    grid->addWidget(valueLabel, row, 1, Qt::AlignLeft);
    return {captionLabel, valueLabel};
}

} // namespace

TDbgTimerForm::TDbgTimerForm(TDbgFormContext& context, TDbgTimer& timer, TDbgPins& pins, int32_t index)
    : TCustomDbgForm(context, QStringLiteral("Timer/Counter") + QString::number(index)), timer_(timer), pins_(pins),
      index_(index) {
    Section = ToCore(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* tool = new QGridLayout;
    layout->addLayout(tool);
    PageControl = new QTabWidget(this);
    PageControl->setFocusPolicy(Qt::NoFocus);
    PageControl->setUsesScrollButtons(false);
    layout->addWidget(PageControl);

    const auto change = [this](TActiveLabel& label) { LabelChange(label.Tag, label.Value); };
    const auto integer = [&](std::array<QLabel*, 2> row, TLabel which, uint64_t max) {
        rows_[which] = {row[0], row[1]};
        std::string name = kCaptions[which];
        name.resize(name.size() - 3);
        auto label = std::make_unique<TIntegerLabel>(*context.Dialogs, row[1], row[0], nullptr, max, name, change, which);
        label->DisplayCode = 2;
        label->ShowValue();
        Labels[which] = label.get();
        owned_.push_back(std::move(label));
    };
    const auto list = [&](std::array<QLabel*, 2> row, const char* name, int tag) {
        auto label = std::make_unique<TListLabel>(*context.Dialogs, row[1], row[0], nullptr, name, change, tag);
        TListLabel* result = label.get();
        owned_.push_back(std::move(label));
        return result;
    };
    const auto toolRow = [tool](const QString& caption) {
        auto* captionLabel = new QLabel(caption);
        auto* valueLabel = new QLabel;
        const int row = tool->rowCount();
        tool->addWidget(captionLabel, row, 0, Qt::AlignRight);
        tool->addWidget(valueLabel, row, 1, Qt::AlignLeft);
        return std::array<QLabel*, 2>{captionLabel, valueLabel};
    };
    integer(toolRow(QString::fromLatin1(kCaptions[TCNT])), TCNT, 65535);
    integer(toolRow(QString::fromLatin1(kCaptions[TEMP])), TEMP, 255);
    tool->setColumnStretch(2, 1);

    const auto bits = [this](QGridLayout* grid, int row, int column, const char* caption, auto bit) {
        grid->addWidget(AddBitBox(grid->parentWidget(), QString::fromLatin1(caption), bit), row, column);
    };
    const auto d = [this] { return &Descriptor(); };
    QGridLayout* interrupts = Page(PageControl, QStringLiteral("Interrupts"));
    bits(interrupts, 0, 0, "TOIE", [d] { return d()->TOIE; });
    bits(interrupts, 1, 0, "TICIE", [d] { return d()->TICIE; });
    bits(interrupts, 0, 1, "TOV", [d] { return d()->TOV; });
    bits(interrupts, 1, 1, "ICF", [d] { return d()->ICF; });
    for (int c = 0; c < 3; ++c) {
        const std::string suffix(1, kChannels[c]);
        bits(interrupts, 2 + c, 0, ("OCIE" + suffix).c_str(), [d, c] { return d()->OCIE[c]; });
        bits(interrupts, 2 + c, 1, ("OCF" + suffix).c_str(), [d, c] { return d()->OCF[c]; });
    }

    QGridLayout* lines = Page(PageControl, QStringLiteral("Lines"));
    TCheckBox = new QCheckBox(QStringLiteral("T"), lines->parentWidget());
    ICPCheckBox = new QCheckBox(QStringLiteral("ICP"), lines->parentWidget());
    lines->addWidget(TCheckBox, 0, 0);
    lines->addWidget(ICPCheckBox, 1, 0);
    connect(TCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        pins_.SetPinLevel(Descriptor().TPin, checked ? 1 : 0);
        Refresh();
    });
    connect(ICPCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        pins_.SetPinLevel(Descriptor().ICPin, checked ? 1 : 0);
        Refresh();
    });
    for (int c = 0; c < 3; ++c) {
        OCCheckBoxes[c] = new QCheckBox(QStringLiteral("OC") + QChar(QLatin1Char(kChannels[c])), lines->parentWidget());
        lines->addWidget(OCCheckBoxes[c], c, 1);
        connect(OCCheckBoxes[c], &QCheckBox::clicked, this, [this, c](bool checked) {
            timer_.Channels[static_cast<size_t>(c)].OCLevel = checked ? 1 : 0;
            Refresh();
        });
    }
    bits(lines, 3, 0, "ICNC", [d] { return d()->ICNC; });
    const auto ices = Row(lines, QStringLiteral("ICES : "));
    owned_.push_back(std::make_unique<TBoolLabel>(*context.Dialogs, ices[1], ices[0], "ICES",
                                                  "Input Capture Falling Edge", "Input Capture Rising Edge",
                                                  [this](TActiveLabel& label) {
                                                      Chip().SetIOBit(Descriptor().ICES, label.Value != 0);
                                                      Refresh();
                                                  },
                                                  0));
    ICES = static_cast<TBoolLabel*>(owned_.back().get());

    QGridLayout* clock = Page(PageControl, QStringLiteral("Clock / Mode"));
    CS = list(Row(clock, QStringLiteral("Clock Select : ")), "CS", CSTag);
    WGM = list(Row(clock, QStringLiteral("Mode : ")), "WGM", WGMTag);
    integer(Row(clock, QString::fromLatin1(kCaptions[Prescaler])), Prescaler, 1023);
    bits(clock, clock->rowCount(), 0, "PSR", [this] {
        const TDbgTCPrescaler* prescaler = timer_.Prescaler();
        return prescaler ? prescaler->Descriptor->PSR : -1;
    });
    CTCCheckBox = AddBitBox(clock->parentWidget(), QStringLiteral("Clear on Compare"), [d] { return d()->CTC; });
    clock->addWidget(CTCCheckBox, clock->rowCount(), 0, 1, 2);

    QGridLayout* compare = Page(PageControl, QStringLiteral("Compare"));
    for (int c = 0; c < 3; ++c) {
        const auto row = Row(compare, QStringLiteral("COM : "));
        comRows_[c] = {row[0], row[1]};
        COM[c] = list(row, "COM", COMTag + c);
    }
    for (int c = 0; c < 3; ++c) integer(Row(compare, QString::fromLatin1(kCaptions[OCRA + c])), TLabel(OCRA + c), 65535);
    for (int c = 0; c < 3; ++c)
        integer(Row(compare, QString::fromLatin1(kCaptions[OCRABuf + c])), TLabel(OCRABuf + c), 65535);
    integer(Row(compare, QString::fromLatin1(kCaptions[ICR])), ICR, 65535);

    QGridLayout* assr = Page(PageControl, QStringLiteral("ASSR"));
    bits(assr, 0, 0, "AS", [d] { return d()->AS; });
    bits(assr, 1, 0, "TCNUB", [d] { return d()->TCNUB; });
    bits(assr, 2, 0, "OCRUB", [d] { return d()->OCRUB; });
    bits(assr, 3, 0, "TCRUB", [d] { return d()->TCRUB; });

    PopupMenu = new QMenu(this);
    ShowOCRBufMenu = PopupMenu->addAction(QStringLiteral("Show OCR Buffers"));
    ShowTEMPMenu = PopupMenu->addAction(QStringLiteral("Show TEMP"));
    for (QAction* item : {ShowOCRBufMenu, ShowTEMPMenu}) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this] {
            Relayout();
            UpdateView();
        });
    }
    CodesMenu = PopupMenu->addMenu(QStringLiteral("Codes"));
    AddRadioItems(CodesMenu, {"Binary", "Octal", "Decimal", "Hexadecimal"}, [this](int code) { SetDisplayCodes(code); });

    MenuItem->setText(windowTitle());
    if (QMenu* group = context.Group(TDbgMenuGroup::Timers)) group->addAction(MenuItem);
}

TDbgTimerForm::~TDbgTimerForm() = default;

const TCustomTimer& TDbgTimerForm::Descriptor() const { return timer_.Descriptor(); }

int32_t TDbgTimerForm::Mode() const { return static_cast<int32_t>(Chip().ReadBitGroup(Descriptor().ModeBits)); }

// A buffered mode updates OCR at TOP or BOTTOM: the register is the buffer.
bool TDbgTimerForm::Buffered() const {
    const auto& modes = Descriptor().Modes;
    const int32_t mode = Mode();
    return mode >= 0 && mode < static_cast<int32_t>(modes.size()) && modes[static_cast<size_t>(mode)].Update != 1;
}

int32_t TDbgTimerForm::Pair(int32_t low, int32_t high) const {
    const TSRAM& sram = Chip().SRAM;
    int32_t value = static_cast<int32_t>(sram.ReadValue(low, 1));
    if (high >= 0) value |= static_cast<int32_t>(sram.ReadValue(high, 1)) << 8;
    return value;
}

void TDbgTimerForm::WritePair(int32_t low, int32_t high, int64_t value) {
    TSRAM& sram = Chip().SRAM;
    sram.WriteValue(low, 1, static_cast<uint64_t>(value & 0xFF));
    if (high >= 0) sram.WriteValue(high, 1, static_cast<uint64_t>((value >> 8) & 0xFF));
}

void TDbgTimerForm::LabelChange(int tag, int64_t value) {
    const TCustomTimer& d = Descriptor();
    TWComponents& chip = Chip();
    if (tag == Prescaler) {
        if (TDbgTCPrescaler* prescaler = timer_.Prescaler()) prescaler->Counter = static_cast<uint16_t>(value);
    } else if (tag == TCNT) {
        WritePair(d.TCNTL.Address, d.TCNTH.Address, value);
    } else if (tag >= OCRA && tag <= OCRC) {
        const auto c = static_cast<size_t>(tag - OCRA);
        if (Buffered())
            timer_.Channels[c].Compare = static_cast<int32_t>(value);
        else
            WritePair(d.OCRL[c].Address, d.OCRH[c].Address, value);
    } else if (tag >= OCRABuf && tag <= OCRCBuf) {
        const auto c = static_cast<size_t>(tag - OCRABuf);
        WritePair(d.OCRL[c].Address, d.OCRH[c].Address, value);
    } else if (tag == ICR) {
        WritePair(d.ICRL.Address, d.ICRH.Address, value);
    } else if (tag == CSTag) {
        chip.WriteBitField(d.CS[0], d.CSCount, static_cast<uint32_t>(value));
    } else if (tag == WGMTag) {
        chip.WriteBitGroup(d.ModeBits, static_cast<uint32_t>(value));
    } else if (tag >= COMTag && tag < COMTag + 3) {
        chip.WriteBitGroup(d.COM[static_cast<size_t>(tag - COMTag)], static_cast<uint32_t>(value));
    }
    Refresh();
}

void TDbgTimerForm::SetDisplayCodes(int code) {
    for (TIntegerLabel* label : Labels) {
        label->DisplayCode = static_cast<uint8_t>(code);
        label->ShowValue();
    }
}

void TDbgTimerForm::BindView() {
    const TCustomTimer& d = Descriptor();
    SetPeripheralPresent(d.Present != 0);
    if (!PeripheralPresent) return;
    if (!timer_.Active) Showed = false;
    FillList(*CS, d.ClockSelectList(Descriptors().CPU));
    FillList(*WGM, d.WaveformModeList());
    WGM->CaptionLabel->setText(FromCore(d.ModeCaption.empty() ? std::string("Mode : ") : d.ModeCaption + " "));
    const std::string suffixes[] = {d.ChannelAName, d.NumberText + "B", d.NumberText + "C"};
    for (size_t c = 0; c < 3; ++c) COM[c]->CaptionLabel->setText(FromCore("COM" + suffixes[c] + " : "));
    CTCCheckBox->setText(d.OCRL[0].Present() ? QStringLiteral("Clear on Compare A") : QStringLiteral("Clear on Compare"));
    BindBitBoxes();
    Relayout();
}

void TDbgTimerForm::Relayout() {
    const TCustomTimer& d = Descriptor();
    const auto show = [this](TLabel which, bool visible) {
        Labels[which]->SetVisible(visible);
    };
    show(Prescaler, !OnChip());
    show(TEMP, d.Width == 2 && ShowTEMPMenu->isChecked());
    for (size_t c = 0; c < 3; ++c) {
        show(TLabel(OCRA + c), d.OCRL[c].Present());
        show(TLabel(OCRABuf + c), d.OCRL[c].Present() && ShowOCRBufMenu->isChecked());
        const bool com = d.COM[c][0] >= 0;
        COM[c]->SetVisible(com);
        OCCheckBoxes[c]->setVisible(d.OCPins[c] >= 0);
    }
    show(ICR, d.ICRL.Present());
    show(TCNT, d.TCNTL.Present());
    TCheckBox->setVisible(d.TPin >= 0);
    ICPCheckBox->setVisible(d.ICPin >= 0);
    ICES->SetVisible(d.ICES >= 0);
    adjustSize();
}

void TDbgTimerForm::UpdateView() {
    if (!isVisible() || !PeripheralPresent || !timer_.Active) return;
    const TCustomTimer& d = Descriptor();
    const TWComponents& chip = Chip();
    const int32_t cs = std::max(chip.ReadBitField(d.CS[0], d.CSCount), 0);
    const int32_t mode = Mode();
    CS->SetValue(cs);
    WGM->SetValue(mode);
    for (size_t c = 0; c < 3; ++c) {
        FillList(*COM[c], d.COMList(mode, static_cast<int32_t>(c)));
        COM[c]->SetValue(chip.ReadBitGroup(d.COM[c]));
    }
    // The prescaler's position within the divisor of a prescaled clock.
    const TDbgTCPrescaler* prescaler = timer_.Prescaler();
    const auto& selects = d.ClockSelects;
    const TClockSelectEntry* source = cs < static_cast<int32_t>(selects.size()) ? &selects[static_cast<size_t>(cs)] : nullptr;
    const bool prescaled = prescaler && source && source->Source == 'P' && source->Tap >= 0 && source->Tap < 16;
    const int32_t divisor = prescaled ? 1 << source->Tap : 1;
    TIntegerLabel& position = *Labels[Prescaler];
    position.Max = static_cast<uint64_t>(divisor - 1);
    position.Available = prescaled;
    position.SetValue(prescaled ? prescaler->Counter % divisor : 0);
    Labels[TCNT]->SetValue(Pair(d.TCNTL.Address, d.TCNTH.Address));
    Labels[TEMP]->SetValue(timer_.TEMP);
    const bool buffered = Buffered();
    for (size_t c = 0; c < 3; ++c) {
        const int32_t ocr = Pair(d.OCRL[c].Address, d.OCRH[c].Address);
        Labels[OCRA + c]->SetValue(buffered ? timer_.Channels[c].Compare : ocr);
        Labels[OCRABuf + c]->SetValue(ocr);
        Labels[OCRABuf + c]->Available = buffered;
        Labels[OCRABuf + c]->ShowValue();
        OCCheckBoxes[c]->setChecked(timer_.Channels[c].OCLevel != 0);
    }
    Labels[ICR]->SetValue(Pair(d.ICRL.Address, d.ICRH.Address));
    TCheckBox->setChecked(pins_.PinLevel(d.TPin) != 0);
    ICPCheckBox->setChecked(pins_.PinLevel(d.ICPin) != 0);
    ICES->SetChecked(chip.GetIOBit(d.ICES));
    UpdateBitBoxes();
    adjustSize();
}

void TDbgTimerForm::EnableControls(bool enabled) {
    PageControl->setEnabled(enabled);
    for (auto& label : owned_) label->SetEnabled(enabled);
}

void TDbgTimerForm::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->exec(event->globalPos()); }

void TDbgTimerForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    for (int i = 0; i < LabelCount; ++i) ini.WriteInteger(Section, kCodeKeys[i], Labels[i]->DisplayCode);
    ini.WriteBool(Section, "Show OCR Buffers", ShowOCRBufMenu->isChecked());
    ini.WriteBool(Section, "Show TEMP", ShowTEMPMenu->isChecked());
}

void TDbgTimerForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    for (int i = 0; i < LabelCount; ++i) {
        Labels[i]->DisplayCode = ReadDisplayCode(ini, Section, kCodeKeys[i], 4, 2);
        Labels[i]->ShowValue();
    }
    ShowOCRBufMenu->setChecked(ini.ReadBool(Section, "Show OCR Buffers", false));
    ShowTEMPMenu->setChecked(ini.ReadBool(Section, "Show TEMP", false));
    Relayout();
}

} // namespace zk
