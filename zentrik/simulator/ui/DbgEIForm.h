#pragma once
#include "CustomDbgForm.h"

#include <memory>

class QCheckBox;
class QTabBar;

namespace zk {

class TDbgEI;
class TDbgPins;
class TListLabel;

// "External Interrupts": a tab per INTn with its enable, flag, sense control and pin, and
// the pin-change enable and flag.
class TDbgEIForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgEIForm(TDbgFormContext& context, TDbgEI& ei, TDbgPins& pins);
    ~TDbgEIForm() override;

    QTabBar* TabControl;
    QWidget* Page;
    QCheckBox* INTCheckBox;
    QCheckBox* INTFCheckBox;
    QCheckBox* PinCheckBox;
    QCheckBox* PCIECheckBox;
    QCheckBox* PCIFCheckBox;
    std::unique_ptr<TListLabel> ISCList;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;

private:
    // The interrupt of the selected tab; Interrupt 0 when none is.
    int32_t Selected() const;

    TDbgEI& ei_;
    TDbgPins& pins_;
};

} // namespace zk
