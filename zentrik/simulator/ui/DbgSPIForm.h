#pragma once
#include "CustomDbgForm.h"
#include "PeripheralControls.h"

#include <array>
#include <memory>

class QCheckBox;
class QLabel;

namespace zk {

class TCustomSPI;
class TDbgPins;
class TDbgSPI;

// The serial peripheral interface: its control and status bits, the mode, data order and
// clock, SPDR, the transfer under way, and its four pins with their direction bits.
class TDbgSPIForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgSPIForm(TDbgFormContext& context, TDbgSPI& model, TDbgPins& pins);
    ~TDbgSPIForm() override;

    QCheckBox* SPECheckBox;
    QCheckBox* SPIECheckBox;
    QCheckBox* SPIFCheckBox;
    QCheckBox* WCOLCheckBox;
    QCheckBox* CPOLCheckBox;
    QCheckBox* CPHACheckBox;
    QCheckBox* SPI2XCheckBox;
    std::unique_ptr<TBoolLabel> MSTRLabel;
    std::unique_ptr<TBoolLabel> DORDLabel;
    std::unique_ptr<TListLabel> SPRList;
    std::unique_ptr<TIntegerLabel> SPDR;
    std::unique_ptr<TIntegerLabel> Prescaler;
    std::unique_ptr<TIntegerLabel> CurrentBit;
    QCheckBox* SSCheckBox;
    QCheckBox* SCKCheckBox;
    QCheckBox* MOSICheckBox;
    QCheckBox* MISOCheckBox;
    QCheckBox* DD_SSCheckBox;
    QCheckBox* DD_SCKCheckBox;
    QCheckBox* DD_MOSICheckBox;
    QCheckBox* DD_MISOCheckBox;
    QLabel* StoppedLabel;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

private:
    const TCustomSPI& Descriptor() const;
    // The pin boxes with the pins they set, SS first.
    std::array<std::pair<QCheckBox*, int32_t>, 4> PinBoxes() const;
    void PinClicked(int32_t pin, bool level);
    void LabelChange(int tag, int64_t value);
    std::vector<TLabelCode> Codes() const;

    TDbgSPI& model_;
    TDbgPins& pins_;
};

} // namespace zk
