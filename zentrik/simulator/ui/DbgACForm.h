#pragma once
#include "CustomDbgForm.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QSlider;

namespace zk {

class TDbgAC;
class TActiveLabel;
class TIntegerLabel;
class TListLabel;

// "Analog Comparator": its bits, the interrupt mode, and its two inputs as sliders and
// values; the negative input may come from the ADC multiplexer.
class TDbgACForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgACForm(TDbgFormContext& context, TDbgAC& ac);
    ~TDbgACForm() override;

    QSlider* PositiveTrackBar;
    QSlider* NegativeTrackBar;
    QLabel* NegInputLabel;
    QLabel* MUXCaptionLabel;
    QCheckBox* ACBGCheckBox;
    QCheckBox* ACMECheckBox;
    QCheckBox* ADENCheckBox;
    TIntegerLabel* PositiveLabel;
    TIntegerLabel* NegativeLabel;
    TListLabel* ACISList;
    TListLabel* MUXList;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

private:
    void SetInput(int tag, int32_t value);

    TDbgAC& ac_;
    std::vector<std::unique_ptr<TActiveLabel>> owned_;
};

} // namespace zk
