#include "DbgSPIForm.h"

#include "zentrik/simulator/DbgSPI.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>

namespace zk {

namespace {

enum { kMSTR, kDORD, kSPR, kSPDR, kPrescaler, kCurrentBit };

} // namespace

TDbgSPIForm::TDbgSPIForm(TDbgFormContext& context, TDbgSPI& model, TDbgPins& pins)
    : TCustomDbgForm(context, QStringLiteral("SPI")), model_(model), pins_(pins) {
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const auto bit = [this](const char* caption, int32_t TCustomSPI::*field) {
        return AddBitBox(this, QString::fromLatin1(caption), [this, field] { return Descriptor().*field; });
    };
    SPECheckBox = bit("SPI Enable", &TCustomSPI::SPE);
    SPIECheckBox = bit("Interrupt Enable", &TCustomSPI::SPIE);
    SPIFCheckBox = bit("Interrupt Flag", &TCustomSPI::SPIF);
    WCOLCheckBox = bit("Write Collision", &TCustomSPI::WCOL);
    CPOLCheckBox = bit("Clock Polarity", &TCustomSPI::CPOL);
    CPHACheckBox = bit("Clock Phase", &TCustomSPI::CPHA);
    SPI2XCheckBox = bit("Double Speed", &TCustomSPI::SPI2X);
    int row = 0;
    for (QCheckBox* box : {SPECheckBox, SPIECheckBox, SPIFCheckBox, WCOLCheckBox, CPOLCheckBox, CPHACheckBox, SPI2XCheckBox}) {
        grid->addWidget(box, row / 2, 2 * (row % 2), 1, 2);
        ++row;
    }
    row = (row + 1) / 2;

    TValueDialogs& dialogs = *context.Dialogs;
    const auto change = [this](TActiveLabel& label) { LabelChange(label.Tag, label.Value); };
    MSTRLabel = AddBoolRow(dialogs, *grid, row++, 0, QStringLiteral("Mode : "), "MSTR", TCustomSPI::ModeText(false),
                           TCustomSPI::ModeText(true), change, kMSTR);
    DORDLabel = AddBoolRow(dialogs, *grid, row++, 0, QStringLiteral("Data order : "), "DORD",
                           TCustomSPI::OrderText(false), TCustomSPI::OrderText(true), change, kDORD);
    SPRList = AddListRow(dialogs, *grid, row++, 0, QStringLiteral("Clock : "), "SPR", change, kSPR);
    FillList(*SPRList, TCustomSPI::ClockList());
    SPDR = AddIntegerRow(dialogs, *grid, row++, 0, QStringLiteral("SPDR : "), 255, "SPDR", change, kSPDR);
    Prescaler = AddIntegerRow(dialogs, *grid, row++, 0, QStringLiteral("Prescaler : "), 3, "Prescaler", change, kPrescaler);
    CurrentBit = AddIntegerRow(dialogs, *grid, row++, 0, QStringLiteral("Current bit : "), 7, "Current bit", change, kCurrentBit);

    // The pins' levels, and under each its direction bit, captioned at bind.
    SSCheckBox = new QCheckBox(QStringLiteral("SS"), this);
    SCKCheckBox = new QCheckBox(QStringLiteral(">> SCK"), this);
    MOSICheckBox = new QCheckBox(QStringLiteral(">> MOSI"), this);
    MISOCheckBox = new QCheckBox(QStringLiteral(">> MISO"), this);
    DD_SSCheckBox = bit("DD", &TCustomSPI::SSDDR);
    DD_SCKCheckBox = bit("DD", &TCustomSPI::SCKDDR);
    DD_MOSICheckBox = bit("DD", &TCustomSPI::MOSIDDR);
    DD_MISOCheckBox = bit("DD", &TCustomSPI::MISODDR);
    auto* pinGrid = new QGridLayout;
    int column = 0;
    for (const auto& [box, dd] : {std::pair{SSCheckBox, DD_SSCheckBox}, std::pair{SCKCheckBox, DD_SCKCheckBox},
                                  std::pair{MOSICheckBox, DD_MOSICheckBox}, std::pair{MISOCheckBox, DD_MISOCheckBox}}) {
        pinGrid->addWidget(box, 0, column);
        pinGrid->addWidget(dd, 1, column++);
    }
    grid->addLayout(pinGrid, row, 0, 1, 4);
    for (size_t i = 0; i < 4; ++i)
        connect(PinBoxes()[i].first, &QCheckBox::clicked, this, [this, i](bool checked) { PinClicked(PinBoxes()[i].second, checked); });
    ++row;
    StoppedLabel = new QLabel(QStringLiteral("Stopped"), this);
    grid->addWidget(StoppedLabel, row, 0, 1, 4);

    if (QMenu* view = context.ViewMenu) view->addAction(MenuItem);
}

TDbgSPIForm::~TDbgSPIForm() = default;

const TCustomSPI& TDbgSPIForm::Descriptor() const { return Descriptors().SPI; }

std::array<std::pair<QCheckBox*, int32_t>, 4> TDbgSPIForm::PinBoxes() const {
    const TCustomSPI& d = Descriptor();
    return {std::pair{SSCheckBox, d.SSPin}, std::pair{SCKCheckBox, d.SCKPin}, std::pair{MOSICheckBox, d.MOSIPin},
            std::pair{MISOCheckBox, d.MISOPin}};
}

void TDbgSPIForm::BindView() {
    SetPeripheralPresent(model_.Active);
    if (!model_.Active) return;
    BindBitBoxes();
    const TCustomSPI& d = Descriptor();
    const TWComponents& chip = Chip();
    for (const auto& [box, dd] : {std::pair{DD_SSCheckBox, d.SSDDR}, std::pair{DD_SCKCheckBox, d.SCKDDR},
                                  std::pair{DD_MOSICheckBox, d.MOSIDDR}, std::pair{DD_MISOCheckBox, d.MISODDR}})
        if (dd >= 0) box->setText(FromCore(chip.IOBits[static_cast<size_t>(dd)].Name));
    for (const auto& [box, pin] : PinBoxes()) box->setVisible(pin >= 0);
    Prescaler->SetVisible(!OnChip());
    CurrentBit->SetVisible(!OnChip());
}

void TDbgSPIForm::UpdateView() {
    if (!isVisible() || !model_.Active) return;
    const TCustomSPI& d = Descriptor();
    const TWComponents& chip = Chip();
    UpdateBitBoxes();
    MSTRLabel->SetChecked(chip.GetIOBit(d.MSTR));
    DORDLabel->SetChecked(chip.GetIOBit(d.DORD));
    SPRList->SetValue(std::max(chip.ReadBitField(d.SPR0, 2), 0));
    SPDR->SetValue(chip.SRAM.Values[static_cast<size_t>(d.SPDR.Address)]);
    Prescaler->Max = static_cast<uint64_t>(std::max(model_.Divider - 1, 0));
    Prescaler->SetValue(model_.ClockCount);
    CurrentBit->SetValue(model_.BitCount);
    for (const auto& [box, pin] : PinBoxes()) box->setChecked(pins_.PinLevel(pin));
    const auto caption = [](QCheckBox* box, bool driven, const char* name) {
        box->setText(QString::fromLatin1(driven ? "<< " : ">> ") + QString::fromLatin1(name));
    };
    caption(SCKCheckBox, model_.SCKDrives().Active, "SCK");
    caption(MOSICheckBox, model_.MOSIDrives().Active, "MOSI");
    caption(MISOCheckBox, model_.MISODrives().Active, "MISO");
    StoppedLabel->setVisible(model_.Idle);
}

void TDbgSPIForm::EnableControls(bool enabled) { setEnabled(enabled); }

// A level put on SS acts at once: a master may become a slave before the next cycle.
void TDbgSPIForm::PinClicked(int32_t pin, bool level) {
    pins_.SetPinLevel(pin, level ? 1 : 0);
    if (pin == Descriptor().SSPin) model_.CheckSS();
    Refresh();
}

void TDbgSPIForm::LabelChange(int tag, int64_t value) {
    const TCustomSPI& d = Descriptor();
    TWComponents& chip = Chip();
    switch (tag) {
    case kMSTR: chip.SetIOBit(d.MSTR, value != 0); break;
    case kDORD: chip.SetIOBit(d.DORD, value != 0); break;
    case kSPR: chip.WriteBitField(d.SPR0, 2, static_cast<uint32_t>(value)); break;
    case kSPDR: chip.SRAM.Values[static_cast<size_t>(d.SPDR.Address)] = static_cast<uint8_t>(value); break;
    case kPrescaler: model_.ClockCount = static_cast<int32_t>(value); break;
    case kCurrentBit: model_.BitCount = static_cast<int32_t>(value); break;
    default: break;
    }
    Refresh();
}

std::vector<TLabelCode> TDbgSPIForm::Codes() const {
    return {{Prescaler.get(), "Prescaler_Code"}, {CurrentBit.get(), "CurrentBit_Code"}, {SPDR.get(), "SPDR_Code"}};
}

void TDbgSPIForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    SaveCodes(ini, Section, Codes());
}

void TDbgSPIForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    LoadCodes(ini, Section, Codes());
}

} // namespace zk
