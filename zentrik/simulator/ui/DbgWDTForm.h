#pragma once
#include "CustomDbgForm.h"
#include "PeripheralControls.h"

#include <memory>

class QCheckBox;

namespace zk {

class TCustomWDT;
class TDbgWDT;

// The watchdog: its enable and change-enable bits, the prescaler choice and the cycles
// left to the time-out.
class TDbgWDTForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgWDTForm(TDbgFormContext& context, TDbgWDT& model);
    ~TDbgWDTForm() override;

    QCheckBox* WDCECheckBox;
    QCheckBox* WDECheckBox;
    std::unique_ptr<TListLabel> WDPList;
    std::unique_ptr<TIntegerLabel> Countdown;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;

private:
    const TCustomWDT& Descriptor() const;

    TDbgWDT& model_;
};

} // namespace zk
