#pragma once
#include "CustomDbgForm.h"

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;

namespace zk {

class TIntegerLabel;
class TTableOfIntegerLabel;

// SREG as eight boxes, the program counter, the stack pointer and the stack limit as
// integer labels. The stack rows show only on chips with a stack pointer in the data
// space.
class TDbgProcessorForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    explicit TDbgProcessorForm(TDbgFormContext& context);
    ~TDbgProcessorForm() override;

    QFrame* SREGPanel;
    QLabel* SREGLabel;
    std::array<QCheckBox*, 8> SREGCheckBoxes{};  // by bit number
    std::array<QLabel*, 8> SREGLabels{};
    QLabel* PCCaptionLabel;
    QLabel* PCLabel;
    QLabel* SPCaptionLabel;
    QLabel* SPLabel;
    QLabel* SPLimitCaptionLabel;
    QLabel* SPLimitLabel;
    std::unique_ptr<TTableOfIntegerLabel> Labels;
    TIntegerLabel* PC;
    TIntegerLabel* SP;
    TIntegerLabel* SPLimit;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

protected:
    bool KeepsOnScreen() const override { return false; }

private:
    void SREGClicked(int bit, bool checked);
    void LabelChange(int tag, int64_t value);
};

} // namespace zk
