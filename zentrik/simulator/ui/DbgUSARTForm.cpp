#include "DbgUSARTForm.h"

#include "zentrik/simulator/DbgUSART.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace zk {

namespace {

enum { kRxUDR, kTxUDR, kUBRR, kPrescaler, kUMSEL, kUSBS, kUCPOL, kUCSZ, kUPM };

using TBitOf = int32_t TCustomUSART::*;

struct TDirection {
    std::unique_ptr<TIntegerLabel> UDR;
    QCheckBox* Pin;
    QLabel* Frame;
};

// A receiver or transmitter group: its bit boxes, then its UDR row, pin box and frame line.
TDirection FillDirection(QGroupBox& group, std::initializer_list<QCheckBox*> boxes, TValueDialogs& dialogs,
                         const char* udrName, const TActiveLabel::TOnChange& change, int32_t tag,
                         const char* pinCaption) {
    auto* layout = new QGridLayout(&group);
    int row = 0;
    for (QCheckBox* box : boxes) layout->addWidget(box, row++, 0, 1, 2);
    TDirection direction;
    direction.UDR = AddIntegerRow(dialogs, *layout, row++, 0, QStringLiteral("UDR : "), 255, udrName, change, tag);
    direction.Pin = new QCheckBox(QString::fromLatin1(pinCaption), &group);
    layout->addWidget(direction.Pin, row++, 0, 1, 2);
    direction.Frame = new QLabel(&group);
    layout->addWidget(direction.Frame, row++, 0, 1, 2);
    layout->setRowStretch(row, 1);
    return direction;
}

} // namespace

TDbgUSARTForm::TDbgUSARTForm(TDbgFormContext& context, TDbgUSART& model, TDbgPins& pins, int32_t index)
    : TCustomDbgForm(context, QStringLiteral("USART%1").arg(index)), model_(model), pins_(pins) {
    Section = "USART" + std::to_string(index);
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const auto bit = [this](QWidget* parent, const char* caption, TBitOf field) {
        return AddBitBox(parent, QString::fromLatin1(caption), [this, field] { return Descriptor().*field; });
    };
    const auto change = [this](TActiveLabel& label) { LabelChange(label.Tag, label.Value); };
    TValueDialogs& dialogs = *context.Dialogs;

    auto* receiver = new QGroupBox(QStringLiteral("Receiver"), this);
    RXENCheckBox = bit(receiver, "Receiver Enable", &TCustomUSART::RXEN);
    RXCIECheckBox = bit(receiver, "Complete Interrupt Enable", &TCustomUSART::RXCIE);
    RXCCheckBox = bit(receiver, "Receive Complete", &TCustomUSART::RXC);
    FECheckBox = bit(receiver, "Frame Error", &TCustomUSART::FE);
    DORCheckBox = bit(receiver, "Data OverRun", &TCustomUSART::Overrun);
    UPECheckBox = bit(receiver, "Parity Error", &TCustomUSART::UPE);
    RXB8CheckBox = bit(receiver, "Data Bit 8", &TCustomUSART::RXB8);
    MPCMCheckBox = bit(receiver, "Multiprocessor Communication Mode", &TCustomUSART::MPCM);
    TDirection rx = FillDirection(*receiver,
                                  {RXENCheckBox, RXCIECheckBox, RXCCheckBox, FECheckBox, DORCheckBox, UPECheckBox,
                                   RXB8CheckBox, MPCMCheckBox},
                                  dialogs, "RX UDR", change, kRxUDR, ">> RXD");
    RxUDR = std::move(rx.UDR);
    RXDCheckBox = rx.Pin;
    RxFrameLabel = rx.Frame;

    auto* transmitter = new QGroupBox(QStringLiteral("Transmitter"), this);
    TXENCheckBox = bit(transmitter, "Transmitter Enable", &TCustomUSART::TXEN);
    TXCIECheckBox = bit(transmitter, "Complete Interrupt Enable", &TCustomUSART::TXCIE);
    TXCCheckBox = bit(transmitter, "Transmit Complete", &TCustomUSART::TXC);
    UDRECheckBox = bit(transmitter, "Data Register Empty", &TCustomUSART::UDRE);
    UDRIECheckBox = bit(transmitter, "Data Register Empty Interrupt Enable", &TCustomUSART::UDRIE);
    TXB8CheckBox = bit(transmitter, "Data Bit 8", &TCustomUSART::TXB8);
    TDirection tx = FillDirection(*transmitter,
                                  {TXENCheckBox, TXCIECheckBox, TXCCheckBox, UDRECheckBox, UDRIECheckBox, TXB8CheckBox},
                                  dialogs, "TX UDR", change, kTxUDR, "<< TXD");
    TxUDR = std::move(tx.UDR);
    TXDCheckBox = tx.Pin;
    TxFrameLabel = tx.Frame;

    grid->addWidget(receiver, 0, 0, 1, 2);
    grid->addWidget(transmitter, 0, 2, 1, 2);
    int row = 1;
    const std::vector<std::string> stopBits = TCustomUSART::StopBitsList().Texts;
    const std::vector<std::string> polarity = TCustomUSART::ClockPolarityList().Texts;
    UMSELLabel = AddBoolRow(dialogs, *grid, row++, 0, QStringLiteral("Mode : "), "UMSEL", "Asynchronous", "Synchronous",
                            change, kUMSEL);
    USBSLabel = AddBoolRow(dialogs, *grid, row++, 0, QStringLiteral("Stop bits : "), "USBS", stopBits[0], stopBits[1],
                           change, kUSBS);
    UCPOLLabel = AddBoolRow(dialogs, *grid, row++, 0, QStringLiteral("Clock : "), "UCPOL", polarity[0], polarity[1],
                            change, kUCPOL);
    UCSZList = AddListRow(dialogs, *grid, row++, 0, QStringLiteral("Character size : "), "UCSZ", change, kUCSZ);
    UPMList = AddListRow(dialogs, *grid, row++, 0, QStringLiteral("Parity : "), "UPM", change, kUPM);
    row = 1;
    UBRR = AddIntegerRow(dialogs, *grid, row++, 2, QStringLiteral("UBRR : "), 255, "UBRR", change, kUBRR);
    Prescaler = AddIntegerRow(dialogs, *grid, row++, 2, QStringLiteral("Prescaler : "), 0, "Prescaler", change, kPrescaler);
    U2XCheckBox = bit(this, "Double Speed", &TCustomUSART::U2X);
    grid->addWidget(U2XCheckBox, row++, 2, 1, 2);
    XCKCheckBox = new QCheckBox(QStringLiteral(">> XCK"), this);
    grid->addWidget(XCKCheckBox, row++, 2, 1, 2);
    DD_XCKCheckBox = bit(this, "DD", &TCustomUSART::XCKDDR);
    grid->addWidget(DD_XCKCheckBox, row++, 2, 1, 2);
    for (QCheckBox* box : {RXDCheckBox, TXDCheckBox, XCKCheckBox})
        connect(box, &QCheckBox::clicked, this, [this, box](bool checked) { PinClicked(box, checked); });
}

TDbgUSARTForm::~TDbgUSARTForm() = default;

const TCustomUSART& TDbgUSARTForm::Descriptor() const { return model_.Descriptor(); }

bool TDbgUSARTForm::Present() const { return model_.Present(); }

// Controls of the bits, pins and fields the USART lacks are hidden.
void TDbgUSARTForm::BindView() {
    SetPeripheralPresent(Present());
    if (!Present()) return;
    const TCustomUSART& d = Descriptor();
    setWindowTitle(FromCore(d.Name));
    MenuItem->setText(FromCore(d.Name));
    BindBitBoxes();
    if (d.XCKDDR >= 0) DD_XCKCheckBox->setText(FromCore(Chip().IOBits[static_cast<size_t>(d.XCKDDR)].Name));
    UMSELLabel->SetVisible(d.UMSEL >= 0);
    USBSLabel->SetVisible(d.USBS >= 0);
    UCPOLLabel->SetVisible(d.UCPOL >= 0);
    FillList(*UCSZList, d.CharacterSizeList());
    FillList(*UPMList, d.ParityList());
    UCSZList->SetVisible(d.UCSZCount > 0);
    UPMList->SetVisible(d.UPMCount > 0);
    XCKCheckBox->setVisible(d.XCKPin >= 0);
    RXDCheckBox->setVisible(d.RXDPin >= 0);
    TXDCheckBox->setVisible(d.TXDPin >= 0);
    UBRR->Max = static_cast<uint64_t>(model_.UBRRMax);
}

void TDbgUSARTForm::UpdateView() {
    if (!isVisible() || !Present()) return;
    const TCustomUSART& d = Descriptor();
    const TWComponents& chip = Chip();
    UpdateBitBoxes();
    UMSELLabel->SetChecked(chip.GetIOBit(d.UMSEL));
    USBSLabel->SetChecked(chip.GetIOBit(d.USBS));
    UCPOLLabel->SetChecked(chip.GetIOBit(d.UCPOL));
    UCSZList->SetValue(chip.ReadBitGroup(d.UCSZBits));
    UPMList->SetValue(chip.ReadBitGroup(d.UPMBits));
    RXDCheckBox->setChecked(pins_.PinLevel(d.RXDPin));
    TXDCheckBox->setChecked(pins_.PinLevel(d.TXDPin));
    XCKCheckBox->setChecked(pins_.PinLevel(d.XCKPin));
    const auto direction = [this](QCheckBox* box, int32_t pin, const char* name) {
        box->setText(QString::fromLatin1(model_.Drive(pin).Active ? "<< " : ">> ") + QString::fromLatin1(name));
    };
    direction(TXDCheckBox, d.TXDPin, "TXD");
    direction(XCKCheckBox, d.XCKPin, "XCK");
    TxFrameLabel->setText(FromCore(model_.TxFrameText()));
    RxFrameLabel->setText(FromCore(model_.RxFrameText()));
    const int32_t ubrr = model_.ReadUBRR();
    Prescaler->Max = static_cast<uint64_t>(ubrr);
    Prescaler->SetValue(model_.BaudCount);
    UBRR->SetValue(ubrr);
    RxUDR->SetValue(chip.SRAM.Values[static_cast<size_t>(d.UDR.Address)]);
    TxUDR->SetValue(model_.TxBuffer);
}

void TDbgUSARTForm::EnableControls(bool enabled) { setEnabled(enabled); }

// RXD and XCK take the level as the pin hub does (XCK goes to the USART while it drives
// it); TXD is the transmitter's own level.
void TDbgUSARTForm::PinClicked(QCheckBox* box, bool level) {
    const TCustomUSART& d = Descriptor();
    if (box == TXDCheckBox) model_.SetTXD(level ? 1 : 0);
    else pins_.SetPinLevel(box == RXDCheckBox ? d.RXDPin : d.XCKPin, level ? 1 : 0);
    Refresh();
}

void TDbgUSARTForm::LabelChange(int tag, int64_t value) {
    const TCustomUSART& d = Descriptor();
    TWComponents& chip = Chip();
    switch (tag) {
    case kRxUDR: chip.SRAM.Values[static_cast<size_t>(d.UDR.Address)] = static_cast<uint8_t>(value); break;
    case kTxUDR: model_.TxBuffer = static_cast<uint8_t>(value); break;
    case kUBRR: model_.WriteUBRR(static_cast<int32_t>(value)); break;
    case kPrescaler: model_.BaudCount = static_cast<int32_t>(value); break;
    case kUMSEL: chip.SetIOBit(d.UMSEL, value != 0); break;
    case kUSBS: chip.SetIOBit(d.USBS, value != 0); break;
    case kUCPOL: chip.SetIOBit(d.UCPOL, value != 0); break;
    case kUCSZ: chip.WriteBitGroup(d.UCSZBits, static_cast<uint32_t>(value)); break;
    case kUPM: chip.WriteBitGroup(d.UPMBits, static_cast<uint32_t>(value)); break;
    default: break;
    }
    Refresh();
}

std::vector<TLabelCode> TDbgUSARTForm::Codes() const {
    return {{TxUDR.get(), "TX_UDR_Code"}, {UBRR.get(), "UBRR_Code"}, {Prescaler.get(), "Prescaler_Code"},
            {RxUDR.get(), "RX_UDR_Code"}};
}

void TDbgUSARTForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    SaveCodes(ini, Section, Codes());
}

void TDbgUSARTForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    LoadCodes(ini, Section, Codes());
}

TDbgUSARTForms::TDbgUSARTForms(TDbgFormContext& context, TDbgUSARTs& models, TDbgPins& pins) {
    SubMenu = new QMenu(QStringLiteral("USARTs"), context.MainWindow);
    SingleItem = new QAction(SubMenu);
    for (size_t i = 0; i < models.USARTs.size(); ++i) {
        auto* form = new TDbgUSARTForm(context, *models.USARTs[i], pins, static_cast<int32_t>(i));
        SubMenu->addAction(form->MenuItem);
        Forms.push_back(form);
    }
    if (QMenu* view = context.ViewMenu) {
        view->addMenu(SubMenu);
        view->addAction(SingleItem);
    }
    connect(SingleItem, &QAction::triggered, this, [this] {
        for (TDbgUSARTForm* form : Forms)
            if (form->Present()) {
                form->show();
                form->raise();
                return;
            }
    });
}

void TDbgUSARTForms::BindView() {
    const auto present = std::count_if(Forms.begin(), Forms.end(), [](TDbgUSARTForm* f) { return f->Present(); });
    const bool usart = !Forms.empty() && Forms.front()->Descriptor().Synchronous;
    SubMenu->setTitle(usart ? QStringLiteral("USARTs") : QStringLiteral("UARTs"));
    SubMenu->menuAction()->setVisible(present >= 2);
    SingleItem->setVisible(present == 1);
    for (TDbgUSARTForm* form : Forms)
        if (form->Present()) SingleItem->setText(form->windowTitle());
}

} // namespace zk
