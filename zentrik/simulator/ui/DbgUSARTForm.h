#pragma once
#include "CustomDbgForm.h"
#include "PeripheralControls.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;

namespace zk {

class TCustomUSART;
class TDbgPins;
class TDbgUSART;
class TDbgUSARTs;

// One UART or USART: the receiver and transmitter with their bits, data registers, pins
// and the frame under way bit by bit; the frame format, the baud value and its count,
// and the synchronous clock pin.
class TDbgUSARTForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    // Its settings section is "USART" and Index, whatever the chip calls it.
    TDbgUSARTForm(TDbgFormContext& context, TDbgUSART& model, TDbgPins& pins, int32_t index);
    ~TDbgUSARTForm() override;

    QCheckBox* RXENCheckBox;
    QCheckBox* RXCIECheckBox;
    QCheckBox* RXCCheckBox;
    QCheckBox* FECheckBox;
    QCheckBox* DORCheckBox;
    QCheckBox* UPECheckBox;
    QCheckBox* RXB8CheckBox;
    QCheckBox* MPCMCheckBox;
    QCheckBox* TXENCheckBox;
    QCheckBox* TXCIECheckBox;
    QCheckBox* TXCCheckBox;
    QCheckBox* UDRECheckBox;
    QCheckBox* UDRIECheckBox;
    QCheckBox* TXB8CheckBox;
    QCheckBox* U2XCheckBox;
    QCheckBox* DD_XCKCheckBox;
    QCheckBox* RXDCheckBox;
    QCheckBox* TXDCheckBox;
    QCheckBox* XCKCheckBox;
    QLabel* RxFrameLabel;
    QLabel* TxFrameLabel;
    std::unique_ptr<TIntegerLabel> RxUDR;
    std::unique_ptr<TIntegerLabel> TxUDR;
    std::unique_ptr<TIntegerLabel> UBRR;
    std::unique_ptr<TIntegerLabel> Prescaler;
    std::unique_ptr<TBoolLabel> UMSELLabel;
    std::unique_ptr<TBoolLabel> USBSLabel;
    std::unique_ptr<TBoolLabel> UCPOLLabel;
    std::unique_ptr<TListLabel> UCSZList;
    std::unique_ptr<TListLabel> UPMList;

    const TCustomUSART& Descriptor() const;
    bool Present() const;
    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

private:
    void LabelChange(int tag, int64_t value);
    void PinClicked(QCheckBox* box, bool level);
    std::vector<TLabelCode> Codes() const;

    TDbgUSART& model_;
    TDbgPins& pins_;
};

// The USART windows' menu items: a submenu of them for two or more, captioned "USARTs"
// or "UARTs", or a single item for one.
class TDbgUSARTForms final : public QObject, public TDbgView {
    Q_OBJECT
public:
    TDbgUSARTForms(TDbgFormContext& context, TDbgUSARTs& models, TDbgPins& pins);

    // Owned by the main window, as every debug window.
    std::vector<TDbgUSARTForm*> Forms;
    QMenu* SubMenu;
    QAction* SingleItem;

    // After the windows: which items the chip's USARTs show.
    void BindView() override;
};

} // namespace zk
