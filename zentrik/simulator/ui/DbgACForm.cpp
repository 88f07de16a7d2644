#include "DbgACForm.h"

#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/widgets/ListLabel.h"
#include "zentrik/simulator/CustomScreen.h"
#include "zentrik/simulator/DbgAC.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

namespace zk {

namespace {
enum TTag { PositiveTag, NegativeTag, ACISTag, MUXTag };
} // namespace

TDbgACForm::TDbgACForm(TDbgFormContext& context, TDbgAC& ac)
    : TCustomDbgForm(context, QStringLiteral("Analog Comparator")), ac_(ac) {
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const auto d = [this] { return &Descriptors().AC; };
    const std::pair<const char*, std::function<int32_t()>> boxes[] = {
        {"Output", [d] { return d()->ACO; }},
        {"Disabled", [d] { return d()->ACD; }},
        {"Interrupt Flag", [d] { return d()->ACI; }},
        {"Interrupt Enable", [d] { return d()->ACIE; }},
        {"Input Capture Enable", [d] { return d()->ACIC; }}};
    int row = 0;
    for (const auto& [caption, bit] : boxes) grid->addWidget(AddBitBox(this, QString::fromLatin1(caption), bit), row++, 0, 1, 3);

    const auto change = [this](TActiveLabel& label) {
        const TcustomAC& ac = Descriptors().AC;
        switch (label.Tag) {
        case ACISTag: Chip().WriteBitField(ac.ACIS0, 2, static_cast<uint32_t>(label.Value)); break;
        case MUXTag:
            Chip().WriteBitField(Descriptors().ADC.MUX[0], ac.ChannelExponent, static_cast<uint32_t>(label.Value));
            break;
        default: SetInput(label.Tag, static_cast<int32_t>(label.Value)); return;
        }
        Refresh();
    };
    const auto captioned = [&](const char* caption) {
        auto* captionLabel = new QLabel(QString::fromLatin1(caption), this);
        auto* valueLabel = new QLabel(this);
        grid->addWidget(captionLabel, row, 0, Qt::AlignRight);
        grid->addWidget(valueLabel, row, 1, Qt::AlignLeft);
        return std::array<QLabel*, 2>{captionLabel, valueLabel};
    };
    const auto acis = captioned("Interrupt sence :");
    owned_.push_back(std::make_unique<TListLabel>(*context.Dialogs, acis[1], acis[0], nullptr, "ACIS", change, ACISTag));
    ACISList = static_cast<TListLabel*>(owned_.back().get());
    ++row;
    const auto input = [&](const char* caption, const char* name, int tag) {
        const auto labels = captioned(caption);
        owned_.push_back(std::make_unique<TIntegerLabel>(*context.Dialogs, labels[1], labels[0], nullptr, 1023, name, change, tag));
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, 1023);
        slider->setMinimumWidth(24 * CharWidth);
        grid->addWidget(slider, row++, 2);
        connect(slider, &QSlider::valueChanged, this, [this, tag](int value) { SetInput(tag, value); });
        return std::pair{static_cast<TIntegerLabel*>(owned_.back().get()), slider};
    };
    std::tie(PositiveLabel, PositiveTrackBar) = input("( + ) :", "Positive input value", PositiveTag);
    std::tie(NegativeLabel, NegativeTrackBar) = input("( - ) :", "Negative input value", NegativeTag);

    ACBGCheckBox = AddBitBox(this, QStringLiteral("(+) input is connected to the internal voltage reference"),
                             [d] { return d()->Bandgap; });
    grid->addWidget(ACBGCheckBox, row++, 0, 1, 3);
    ACMECheckBox = AddBitBox(this, QStringLiteral("ADC multiplexer Enabled for negative input"), [d] { return d()->ACME; });
    grid->addWidget(ACMECheckBox, row++, 0, 1, 3);
    ADENCheckBox = AddBitBox(this, QStringLiteral("ADC Enabled"), [this] {
        return Descriptors().AC.ACME >= 0 ? Descriptors().ADC.ADEN : -1;
    });
    grid->addWidget(ADENCheckBox, row++, 0, 1, 3);
    const auto mux = captioned("MUX :");
    MUXCaptionLabel = mux[0];
    owned_.push_back(std::make_unique<TListLabel>(*context.Dialogs, mux[1], mux[0], nullptr, "MUX", change, MUXTag));
    MUXList = static_cast<TListLabel*>(owned_.back().get());
    ++row;
    NegInputLabel = new QLabel(this);
    grid->addWidget(NegInputLabel, row++, 0, 1, 3);

    MenuItem->setText(windowTitle());
    if (QMenu* view = context.ViewMenu) view->addAction(MenuItem);
}

TDbgACForm::~TDbgACForm() = default;

// A value set by the user goes to the input pin; the next refresh compares again.
void TDbgACForm::SetInput(int tag, int32_t value) {
    if (tag == PositiveTag)
        ac_.SetPositiveInput(value);
    else
        ac_.SetNegativeInput(value);
    Refresh();
}

void TDbgACForm::BindView() {
    SetPeripheralPresent(ac_.Active);
    if (!PeripheralPresent) return;
    const TcustomAC& ac = Descriptors().AC;
    BindBitBoxes();
    ACBGCheckBox->setText(FromCore(ac.BandgapName));
    const bool mux = ac.ACME >= 0;
    MUXList->SetVisible(mux);
    NegInputLabel->setVisible(mux);
    FillList(*ACISList, TcustomAC::ACISList());
    FillList(*MUXList, TcustomAC::ADCChannelList());
}

void TDbgACForm::UpdateView() {
    if (!isVisible() || !ac_.Active) return;
    const TcustomAC& ac = Descriptors().AC;
    const TWComponents& chip = Chip();
    ac_.ComputeACO();
    UpdateBitBoxes();
    ACISList->SetValue(std::max(chip.ReadBitField(ac.ACIS0, 2), 0));
    MUXList->SetValue(std::max(chip.ReadBitField(Descriptors().ADC.MUX[0], ac.ChannelExponent), 0));
    const TCustomPins& pins = Descriptors().Pins;
    const std::string minus = ac.MinusPin >= 0 && ac.MinusPin < pins.Count()
                                  ? pins.Pins[static_cast<size_t>(ac.MinusPin)].PortBit
                                  : std::string();
    NegInputLabel->setText(ac_.NegativeFromMUX() ? QStringLiteral("Negative input is connected to ADC MUX")
                                                 : QStringLiteral("Negative input is connected to ") + FromCore(minus));
    const int32_t positive = ac_.PositiveInput();
    const int32_t negative = ac_.NegativeInput();
    for (const auto& [slider, value] : {std::pair{PositiveTrackBar, positive}, std::pair{NegativeTrackBar, negative}}) {
        const QSignalBlocker quiet(slider);
        slider->setValue(value);
    }
    PositiveLabel->SetValue(positive);
    NegativeLabel->SetValue(negative);
}

void TDbgACForm::EnableControls(bool enabled) { setEnabled(enabled); }

void TDbgACForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    ini.WriteInteger(Section, "Positive Code", PositiveLabel->DisplayCode);
    ini.WriteInteger(Section, "Negative Code", NegativeLabel->DisplayCode);
}

void TDbgACForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    PositiveLabel->DisplayCode = ReadDisplayCode(ini, Section, "Positive Code");
    NegativeLabel->DisplayCode = ReadDisplayCode(ini, Section, "Negative Code");
    PositiveLabel->ShowValue();
    NegativeLabel->ShowValue();
}

} // namespace zk
