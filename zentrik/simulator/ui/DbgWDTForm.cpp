#include "DbgWDTForm.h"

#include "zentrik/simulator/DbgWDT.h"
#include "zentrik/simulator/Debug.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMenu>

namespace zk {

TDbgWDTForm::TDbgWDTForm(TDbgFormContext& context, TDbgWDT& model)
    : TCustomDbgForm(context, QStringLiteral("Watch Dog Timer")), model_(model) {
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    WDCECheckBox = AddBitBox(this, QStringLiteral("Change Enable"), [this] { return Descriptor().ChangeEnable; });
    WDECheckBox = AddBitBox(this, QStringLiteral("Watch Dog Enable"), [this] { return Descriptor().WDE; });
    grid->addWidget(WDCECheckBox, 0, 0, 1, 2);
    grid->addWidget(WDECheckBox, 1, 0, 1, 2);
    // The prescaler chooser writes the WDP field directly: the user is not held to the
    // timed sequence.
    WDPList = AddListRow(*context.Dialogs, *grid, 2, 0, QStringLiteral("Prescaler : "), "WDP",
                         [this](TActiveLabel& label) {
                             const TCustomWDT& d = Descriptor();
                             Chip().WriteBitField(d.WDP0, d.WDPCount, static_cast<uint32_t>(label.Value));
                             Refresh();
                         }, 0);
    Countdown = AddIntegerRow(*context.Dialogs, *grid, 3, 0, QStringLiteral("Countdown : "),
                              static_cast<uint64_t>(TDbgWDT::kMaxCountdown), "Countdown",
                              [this](TActiveLabel& label) {
                                  model_.SetCountdown(label.Value);
                                  Refresh();
                              }, 0);
    Countdown->DisplayCode = 2;

    MenuItem->setText(QStringLiteral("Watch Dog Timer"));
    if (QMenu* group = context.Group(TDbgMenuGroup::Timers)) group->addAction(MenuItem);
}

TDbgWDTForm::~TDbgWDTForm() = default;

const TCustomWDT& TDbgWDTForm::Descriptor() const { return Descriptors().WDT; }

void TDbgWDTForm::BindView() {
    SetPeripheralPresent(model_.Active);
    if (!model_.Active) return;
    BindBitBoxes();
    WDCECheckBox->setText(Descriptor().ChangeEnableIsWDTOE ? QStringLiteral("Turn-Off Enable")
                                                          : QStringLiteral("Change Enable"));
    FillList(*WDPList, TCustomWDT::PrescalerList(Descriptors().CPU));
    Countdown->SetVisible(!OnChip());
}

void TDbgWDTForm::UpdateView() {
    if (!isVisible() || !model_.Active) return;
    UpdateBitBoxes();
    WDPList->SetValue(model_.WDP());
    Countdown->SetValue(model_.Countdown());
}

void TDbgWDTForm::EnableControls(bool enabled) { setEnabled(enabled); }

} // namespace zk
