#pragma once
#include "CustomDbgForm.h"

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QTabWidget;

namespace zk {

class TBoolLabel;
class TDbgPins;
class TDbgTimer;
class TActiveLabel;
class TIntegerLabel;
class TListLabel;
class TCustomTimer;

// "Timer/Counter0".."3": one timer's interrupts, pins, clock and mode, compare channels and
// asynchronous status on five tabs, with the counter above them.
class TDbgTimerForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgTimerForm(TDbgFormContext& context, TDbgTimer& timer, TDbgPins& pins, int32_t index);
    ~TDbgTimerForm() override;

    // The integer labels in the order of their settings keys.
    enum TLabel { Prescaler, TCNT, OCRA, OCRB, OCRC, OCRABuf, OCRBBuf, OCRCBuf, ICR, TEMP, LabelCount };

    QTabWidget* PageControl;
    std::array<TIntegerLabel*, LabelCount> Labels{};
    TListLabel* CS;
    TListLabel* WGM;
    std::array<TListLabel*, 3> COM{};
    TBoolLabel* ICES;
    QCheckBox* CTCCheckBox;
    QCheckBox* TCheckBox;
    QCheckBox* ICPCheckBox;
    std::array<QCheckBox*, 3> OCCheckBoxes{};
    QMenu* PopupMenu;
    QAction* ShowOCRBufMenu;
    QAction* ShowTEMPMenu;
    QMenu* CodesMenu;

    void SetDisplayCodes(int code);
    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const TCustomTimer& Descriptor() const;
    int32_t Mode() const;
    bool Buffered() const;
    int32_t Pair(int32_t low, int32_t high) const;
    void WritePair(int32_t low, int32_t high, int64_t value);
    void LabelChange(int tag, int64_t value);
    // Shows what the chip and the two switches leave.
    void Relayout();

    TDbgTimer& timer_;
    TDbgPins& pins_;
    int32_t index_;
    std::vector<std::unique_ptr<TActiveLabel>> owned_;
    std::array<std::array<QWidget*, 2>, LabelCount> rows_{};    // caption and value of each integer label
    std::array<std::array<QWidget*, 2>, 3> comRows_{};
};

} // namespace zk
