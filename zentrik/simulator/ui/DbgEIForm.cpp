#include "DbgEIForm.h"

#include "zentrik/widgets/ListLabel.h"
#include "zentrik/simulator/DbgEI.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace zk {

namespace {
// The sense-control bits, lowest first; a one-bit control has no ISCn1.
std::array<int32_t, 2> SenseBits(const TCustomEI::TInterrupt& n) { return {n.ISC0, n.ISC1}; }
} // namespace

TDbgEIForm::TDbgEIForm(TDbgFormContext& context, TDbgEI& ei, TDbgPins& pins)
    : TCustomDbgForm(context, QStringLiteral("External Interrupts")), ei_(ei), pins_(pins) {
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TabControl = new QTabBar(this);
    TabControl->setFocusPolicy(Qt::NoFocus);
    TabControl->setDrawBase(false);
    layout->addWidget(TabControl);
    Page = new QWidget(this);
    layout->addWidget(Page);
    auto* grid = new QGridLayout(Page);
    const auto interrupt = [this] { return &Descriptors().EI.Interrupts[static_cast<size_t>(Selected())]; };
    INTCheckBox = AddBitBox(Page, QStringLiteral("Enable"), [interrupt] { return interrupt()->INT; });
    INTFCheckBox = AddBitBox(Page, QStringLiteral("Flag"), [interrupt] { return interrupt()->INTF; });
    grid->addWidget(INTCheckBox, 0, 0);
    grid->addWidget(INTFCheckBox, 0, 1);
    auto* caption = new QLabel(QStringLiteral("Sense : "), Page);
    auto* value = new QLabel(Page);
    grid->addWidget(caption, 1, 0, Qt::AlignRight);
    grid->addWidget(value, 1, 1, Qt::AlignLeft);
    ISCList = std::make_unique<TListLabel>(*context.Dialogs, value, caption, nullptr, "ISC",
                                           [this](TActiveLabel& label) {
                                               const TCustomEI::TInterrupt& n = Descriptors().EI.Interrupts[static_cast<size_t>(Selected())];
                                               Chip().WriteBitGroup(SenseBits(n), static_cast<uint32_t>(label.Value));
                                               Refresh();
                                           },
                                           0);
    PinCheckBox = new QCheckBox(Page);
    grid->addWidget(PinCheckBox, 2, 0, 1, 2);
    connect(PinCheckBox, &QCheckBox::clicked, this, [this, interrupt](bool checked) {
        pins_.SetPinLevel(interrupt()->Pin, checked ? 1 : 0);
        Refresh();
    });
    PCIECheckBox = AddBitBox(Page, QStringLiteral("PCIE"), [this] { return Descriptors().EI.PCIE; });
    PCIFCheckBox = AddBitBox(Page, QStringLiteral("PCIF"), [this] { return Descriptors().EI.PCIF; });
    grid->addWidget(PCIECheckBox, 3, 0);
    grid->addWidget(PCIFCheckBox, 3, 1);
    connect(TabControl, &QTabBar::currentChanged, this, [this] { UpdateView(); });
    MenuItem->setText(windowTitle());
    if (QMenu* group = context.Group(TDbgMenuGroup::Interrupts)) group->addAction(MenuItem);
}

TDbgEIForm::~TDbgEIForm() = default;

int32_t TDbgEIForm::Selected() const {
    const int32_t tab = TabControl->currentIndex();
    return tab >= 0 && tab < static_cast<int32_t>(Descriptors().EI.Interrupts.size()) ? tab : 0;
}

void TDbgEIForm::BindView() {
    const TCustomEI& ei = Descriptors().EI;
    const int32_t count = std::min(static_cast<int32_t>(ei_.Previous.size()), static_cast<int32_t>(ei.Interrupts.size()));
    SetPeripheralPresent(ei.Present && count > 0);
    const QSignalBlocker quiet(TabControl);
    while (TabControl->count() > 0) TabControl->removeTab(0);
    for (int32_t n = 0; n < count; ++n) TabControl->addTab(QString::number(n));
    if (count > 0) TabControl->setCurrentIndex(0);
}

void TDbgEIForm::UpdateView() {
    if (!isVisible() || !PeripheralPresent) return;
    const bool any = TabControl->currentIndex() >= 0;
    TabControl->setVisible(any);
    Page->setVisible(any);
    if (!any) return;
    const int32_t n = Selected();
    const TCustomEI& ei = Descriptors().EI;
    const TCustomEI::TInterrupt& interrupt = ei.Interrupts[static_cast<size_t>(n)];
    BindBitBoxes();
    UpdateBitBoxes();
    const bool sense = interrupt.ISCCount > 0;
    ISCList->SetVisible(sense);
    if (sense) {
        FillList(*ISCList, ei.SenseList(n));
        ISCList->SetValue(Chip().ReadBitGroup(SenseBits(interrupt)));
    } else {
        ISCList->SetValue(0);
    }
    const TCustomPins& pins = Descriptors().Pins;
    const bool pin = interrupt.Pin >= 0 && interrupt.Pin < pins.Count();
    PinCheckBox->setVisible(pin);
    if (pin) {
        PinCheckBox->setText(FromCore(pins.Pins[static_cast<size_t>(interrupt.Pin)].PortBit));
        PinCheckBox->setChecked(pins_.PinLevel(interrupt.Pin) != 0);
    }
}

void TDbgEIForm::EnableControls(bool enabled) {
    TabControl->setEnabled(enabled);
    Page->setEnabled(enabled);
    ISCList->SetEnabled(enabled);
}

} // namespace zk
