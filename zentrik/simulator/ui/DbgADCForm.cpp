#include "DbgADCForm.h"

#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/widgets/ListLabel.h"
#include "zentrik/simulator/CustomScreen.h"
#include "zentrik/simulator/DbgADC.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/Arithmetic.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

namespace zk {

namespace {
enum TTag { ADCTag, PrescalerTag, CycleTag, ADPSTag, MUXTag, REFSTag };
constexpr const char* kSettings = "DBG_ADC";
} // namespace

TDbgADCForm::TDbgADCForm(TDbgFormContext& context, TDbgADC& adc)
    : TCustomDbgForm(context, QStringLiteral("ADC")), adc_(adc) {
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const auto d = [this] { return &Descriptors().ADC; };
    const char* names[] = {"ADEN", "ADSC", "ADFR", "ADIF", "ADIE", "ADLAR"};
    const std::function<int32_t()> bits[] = {[d] { return d()->ADEN; }, [d] { return d()->ADSC; },
                                             [d] { return d()->ADFR; }, [d] { return d()->ADIF; },
                                             [d] { return d()->ADIE; }, [d] { return d()->ADLAR; }};
    for (int i = 0; i < 6; ++i) grid->addWidget(AddBitBox(this, QString::fromLatin1(names[i]), bits[i]), i / 3, i % 3);

    const auto change = [this](TActiveLabel& label) { LabelChange(label.Tag, label.Value); };
    const auto row = [this, grid](const QString& caption) {
        auto* captionLabel = new QLabel(caption, this);
        auto* valueLabel = new QLabel(this);
        const int r = grid->rowCount();
        grid->addWidget(captionLabel, r, 0, Qt::AlignRight);
        grid->addWidget(valueLabel, r, 1, 1, 2, Qt::AlignLeft);
        return std::array<QLabel*, 2>{captionLabel, valueLabel};
    };
    const auto list = [&](const QString& caption, const char* name, int tag) {
        const auto labels = row(caption);
        owned_.push_back(std::make_unique<TListLabel>(*context.Dialogs, labels[1], labels[0], nullptr, name, change, tag));
        return static_cast<TListLabel*>(owned_.back().get());
    };
    const auto integer = [&](const QString& caption, const char* name, int tag, uint8_t code) {
        const auto labels = row(caption);
        owned_.push_back(
            std::make_unique<TIntegerLabel>(*context.Dialogs, labels[1], labels[0], nullptr, 65535, name, change, tag));
        auto* label = static_cast<TIntegerLabel*>(owned_.back().get());
        label->DisplayCode = code;
        label->ShowValue();
        return label;
    };
    ADPSList = list(QStringLiteral("Prescaler : "), "ADPS", ADPSTag);
    MUXList = list(QStringLiteral("MUX : "), "MUX", MUXTag);
    REFSList = list(QStringLiteral("REFS : "), "REFS", REFSTag);
    ADCValue = integer(QStringLiteral("ADC : "), "ADC", ADCTag, 3);
    PrescalerValue = integer(QStringLiteral("Prescaler count : "), "Prescaler count", PrescalerTag, 2);
    CycleValue = integer(QStringLiteral("Conversion cycle : "), "Conversion cycle", CycleTag, 2);

    const int r = grid->rowCount();
    InputLabel = new QLabel(this);
    StateLabel = new QLabel(this);
    grid->addWidget(InputLabel, r, 0);
    grid->addWidget(StateLabel, r, 1, 1, 2);
    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setRange(0, 1023);
    TrackBar->setMinimumWidth(24 * CharWidth);
    grid->addWidget(TrackBar, r + 1, 0, 1, 3);
    connect(TrackBar, &QSlider::valueChanged, this, [this](int value) {
        adc_.Input = value;
        UpdateView();
    });

    PopupMenu = new QMenu(this);
    AddRadioItems(PopupMenu, {"Binary", "Octal", "Decimal", "Hexadecimal"}, [this](int code) {
        for (TIntegerLabel* label : {ADCValue, PrescalerValue, CycleValue}) {
            label->DisplayCode = static_cast<uint8_t>(code);
            label->ShowValue();
        }
        UpdateView();
    });
    MenuItem->setText(QStringLiteral("AD Converter"));
    if (QMenu* view = context.ViewMenu) view->addAction(MenuItem);
}

TDbgADCForm::~TDbgADCForm() = default;

void TDbgADCForm::LabelChange(int tag, int64_t value) {
    const TCustomADC& d = Descriptors().ADC;
    TWComponents& chip = Chip();
    switch (tag) {
    case ADCTag: chip.SRAM.WriteValue(d.ADCL.Address, 2, static_cast<uint64_t>(value)); break;
    case PrescalerTag: adc_.PrescalerCount = static_cast<int32_t>(value); break;
    case CycleTag: adc_.Cycle = static_cast<int32_t>(value); break;
    case ADPSTag: chip.WriteBitField(d.ADPS0, d.ADPSCount, static_cast<uint32_t>(value)); break;
    case MUXTag: chip.WriteBitGroup(d.MUX, static_cast<uint32_t>(value)); break;
    case REFSTag: chip.WriteBitField(d.REFS0, d.REFSCount, static_cast<uint32_t>(value)); break;
    default: break;
    }
    Refresh();
}

void TDbgADCForm::BindView() {
    SetPeripheralPresent(adc_.Active);
    if (!PeripheralPresent) return;
    const TCustomADC& d = Descriptors().ADC;
    BindBitBoxes();
    REFSList->SetVisible(d.REFS0 >= 0);
    PrescalerValue->SetVisible(!OnChip());
    CycleValue->SetVisible(!OnChip());
    FillList(*ADPSList, d.PrescalerList(Descriptors().CPU));
    FillList(*MUXList, d.MUXList());
    FillList(*REFSList, d.REFSList());
}

void TDbgADCForm::UpdateView() {
    if (!isVisible() || !adc_.Active) return;
    const TCustomADC& d = Descriptors().ADC;
    const TWComponents& chip = Chip();
    UpdateBitBoxes();
    ADPSList->SetValue(std::max(chip.ReadBitField(d.ADPS0, d.ADPSCount), 0));
    MUXList->SetValue(chip.ReadBitGroup(d.MUX));
    REFSList->SetValue(std::max(chip.ReadBitField(d.REFS0, d.REFSCount), 0));
    {
        const QSignalBlocker quiet(TrackBar);
        TrackBar->setValue(adc_.Input);
    }
    InputLabel->setText(QStringLiteral("Inp: ") +
                        FromCore(Arithmetic::ValueToText(ADCValue->DisplayCode, false, 1023, static_cast<uint64_t>(adc_.Input))));
    StateLabel->setText(adc_.FirstConversion ? QStringLiteral("First conversion")
                        : adc_.Holding       ? QStringLiteral("Holding...")
                                             : QString());
    ADCValue->SetValue(static_cast<int64_t>(chip.SRAM.ReadValue(d.ADCL.Address, 2)));
    PrescalerValue->Max = static_cast<uint64_t>(std::max(adc_.Divisor() - 1, 0));
    PrescalerValue->Available = chip.GetIOBit(d.ADEN);
    PrescalerValue->SetValue(adc_.PrescalerCount);
    CycleValue->Available = adc_.Converting;
    CycleValue->SetValue(adc_.Cycle);
}

void TDbgADCForm::EnableControls(bool enabled) {
    TrackBar->setEnabled(enabled);
    for (auto& label : owned_) label->SetEnabled(enabled);
    for (QCheckBox* box : findChildren<QCheckBox*>()) box->setEnabled(enabled);
}

void TDbgADCForm::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->exec(event->globalPos()); }

void TDbgADCForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    ini.WriteInteger(kSettings, "ADC Register Code", ADCValue->DisplayCode);
    ini.WriteInteger(kSettings, "Prescaler Code", PrescalerValue->DisplayCode);
    ini.WriteInteger(kSettings, "Conversion Cycle Code", CycleValue->DisplayCode);
}

void TDbgADCForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    ADCValue->DisplayCode = ReadDisplayCode(ini, kSettings, "ADC Register Code");
    PrescalerValue->DisplayCode = ReadDisplayCode(ini, kSettings, "Prescaler Code", 4, 2);
    CycleValue->DisplayCode = ReadDisplayCode(ini, kSettings, "Conversion Cycle Code", 4, 2);
    for (TIntegerLabel* label : {ADCValue, PrescalerValue, CycleValue}) label->ShowValue();
}

} // namespace zk
