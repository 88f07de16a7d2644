#pragma once
#include "CustomDbgForm.h"

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;

namespace zk {

class TDbgPins;

// One row per interrupt vector of the chip: its enable bit and its flag (or the level
// of its source pin), and SREG's I bit. The rows are built at every bind.
class TDbgAllInterruptsForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    explicit TDbgAllInterruptsForm(TDbgFormContext& context);

    // The pin hub that pin-sourced vectors read and drive; none, no pin rows react.
    void SetPins(TDbgPins* pins) { pins_ = pins; }

    QFrame* Panel;
    QLabel* CaptionLabel;
    QCheckBox* ICheckBox;
    // By vector number; null for the reset vector.
    std::vector<QCheckBox*> EnableBoxes;
    std::vector<QCheckBox*> FlagBoxes;

    // Rows for the vectors, also those the chip's bits do not bind (the start of the
    // simulation shows their messages).
    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildRows();
    void RowClicked(size_t vector);

    TDbgPins* pins_ = nullptr;
};

} // namespace zk
