#pragma once
#include "CustomDbgForm.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QSlider;

namespace zk {

class TDbgADC;
class TActiveLabel;
class TIntegerLabel;
class TListLabel;

// "ADC": the converter's control bits, its prescaler, channel and reference choices, the
// result register, and the analog input as a slider.
class TDbgADCForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgADCForm(TDbgFormContext& context, TDbgADC& adc);
    ~TDbgADCForm() override;

    QSlider* TrackBar;
    QLabel* InputLabel;
    QLabel* StateLabel;
    TIntegerLabel* ADCValue;
    TIntegerLabel* PrescalerValue;
    TIntegerLabel* CycleValue;
    TListLabel* ADPSList;
    TListLabel* MUXList;
    TListLabel* REFSList;
    QMenu* PopupMenu;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    // The window's position in its own section, the display codes in "DBG_ADC".
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LabelChange(int tag, int64_t value);

    TDbgADC& adc_;
    std::vector<std::unique_ptr<TActiveLabel>> owned_;
};

} // namespace zk
