#include "DbgAllInterruptsForm.h"

#include "zentrik/simulator/DbgPins.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>

namespace zk {

TDbgAllInterruptsForm::TDbgAllInterruptsForm(TDbgFormContext& context)
    : TCustomDbgForm(context, QStringLiteral("Interrupt Flags")) {
    Resizable = true;
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CaptionLabel = new QLabel(QStringLiteral("Enable, Flag"), Panel);
    CaptionLabel->adjustSize();
    CaptionLabel->move(HalfRow, HalfRow);
    ICheckBox = new QCheckBox(QStringLiteral("I (SREG)"), Panel);
    ICheckBox->adjustSize();
    ICheckBox->move(HalfRow + CaptionLabel->width() + RowHeight, HalfRow);
    connect(ICheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        TDbgCPU& cpu = CPU();
        cpu.SetSREG(static_cast<uint8_t>((cpu.GetSREG() & 0x7F) | (checked ? 0x80 : 0)));
        Refresh();
    });
    resize(ICheckBox->x() + ICheckBox->width() + 12 * CharWidth, HalfRow + RowHeight + QuarterRow);
    MenuItem->setText(QStringLiteral("All Interrupts"));
    if (QMenu* group = context.Group(TDbgMenuGroup::Interrupts)) group->addAction(MenuItem);
}

void TDbgAllInterruptsForm::resizeEvent(QResizeEvent* event) {
    TCustomDbgForm::resizeEvent(event);
    Panel->setGeometry(rect());
    for (QCheckBox* box : FlagBoxes)
        if (box) box->resize(Panel->contentsRect().width() - box->x(), box->height());
}

void TDbgAllInterruptsForm::BindView() { BuildRows(); }

void TDbgAllInterruptsForm::BuildRows() {
    for (std::vector<QCheckBox*>* boxes : {&FlagBoxes, &EnableBoxes}) {
        for (QCheckBox* box : *boxes) delete box;
        boxes->clear();
    }
    const auto& vectors = Chip().Interrupts;
    FlagBoxes.assign(vectors.size(), nullptr);
    EnableBoxes.assign(vectors.size(), nullptr);
    int row = 0;
    for (size_t i = 0; i < vectors.size(); ++i) {
        if (TDbgAllInterrupts::IsResetVector(vectors[i])) continue;
        const int top = HalfRow + ++row * RowHeight;
        auto* enable = new QCheckBox(Panel);
        enable->adjustSize();
        enable->setFixedWidth(enable->height());
        enable->move(HalfRow, top);
        auto* flag = new QCheckBox(FromCore(vectors[i].Caption), Panel);
        flag->adjustSize();
        flag->move(HalfRow + RowHeight, top);
        flag->resize(std::max(flag->width(), Panel->contentsRect().width() - flag->x()), flag->height());
        for (QCheckBox* box : {enable, flag}) {
            connect(box, &QCheckBox::clicked, this, [this, i] { RowClicked(i); });
            box->setEnabled(isEnabled());
            box->show();
        }
        EnableBoxes[i] = enable;
        FlagBoxes[i] = flag;
    }
    if (row > 0) resize(width(), HalfRow + row * RowHeight + RowHeight + QuarterRow);
}

void TDbgAllInterruptsForm::UpdateView() {
    if (!isVisible() || CPU().Binding().SREG < 0) return;  // nothing bound yet
    TWComponents& chip = Chip();
    const auto& vectors = chip.Interrupts;
    for (size_t i = 0; i < vectors.size() && i < FlagBoxes.size(); ++i) {
        if (!FlagBoxes[i]) continue;
        const TInterruptRecord& v = vectors[i];
        EnableBoxes[i]->setChecked(chip.ReadBitField(v.EnableBit, 1) == 1);
        // The pin takes precedence; a vector with neither shows unchecked.
        if (v.Pin != -1 && pins_) FlagBoxes[i]->setChecked(pins_->GetPinLevel(v.Pin));
        else FlagBoxes[i]->setChecked(chip.GetIOBit(v.FlagBit));
    }
    ICheckBox->setChecked(CPU().GetSREG() & 0x80);
}

// Both bits are written whichever box was clicked; directly, so clearing a flag writes 0
// whatever its write-one-to-clear mark.
void TDbgAllInterruptsForm::RowClicked(size_t vector) {
    TWComponents& chip = Chip();
    const TInterruptRecord& v = chip.Interrupts[vector];
    const bool flag = FlagBoxes[vector]->isChecked();
    chip.WriteBitField(v.EnableBit, 1, EnableBoxes[vector]->isChecked() ? 1 : 0);
    chip.WriteBitField(v.FlagBit, 1, flag ? 1 : 0);
    if (pins_ && v.Pin != -1) pins_->SetPinLevel(v.Pin, flag ? 1 : 0);
    Refresh();
}

void TDbgAllInterruptsForm::EnableControls(bool enabled) { setEnabled(enabled); }

} // namespace zk
