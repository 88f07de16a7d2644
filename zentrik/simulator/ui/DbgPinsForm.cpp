#include "DbgPinsForm.h"

#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/simulator/CustomScreen.h"
#include "zentrik/simulator/DbgPins.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zk {

TDbgPinsForm::TDbgPinsForm(TDbgFormContext& context, TDbgPins& pins)
    : TCustomDbgForm(context, QStringLiteral("Pinouts")), pins_(pins) {
    Resizable = true;
    ScrollBox = new QScrollArea(this);
    rows_ = new QWidget;
    ScrollBox->setWidget(rows_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);
    resize(34 * CharWidth, 12 * RowHeight);
    MenuItem->setText(QStringLiteral("Pins"));
    if (QMenu* view = context.ViewMenu) view->addAction(MenuItem);
}

TDbgPinsForm::~TDbgPinsForm() = default;

std::string TDbgPinsForm::PinCaption(const TPinRecord& pin, TPinDriver driver) {
    std::string caption = pin.PortBit.empty() ? pin.Name : pin.Name + " " + pin.PortBit;
    switch (driver) {
    case TPinDriver::Port: caption += " <<PORT"; break;
    case TPinDriver::Peripheral: caption += " <<" + pin.Output; break;
    case TPinDriver::PullUp: caption += " <<Pull Up"; break;
    default: break;
    }
    std::string inputs;
    for (const std::string& input : pin.Inputs) {
        if (input.empty()) break;
        if (driver == TPinDriver::Peripheral && input == pin.Output) continue;
        inputs += (inputs.empty() ? "" : "/") + input;
    }
    if (!inputs.empty()) caption += " >>" + inputs;
    return caption;
}

void TDbgPinsForm::BindView() {
    const TCustomPins& table = Descriptors().Pins;
    SetPeripheralPresent(table.Count() > 0);
    Rows.clear();
    for (QObject* child : rows_->children()) delete child;
    ScrollBox->verticalScrollBar()->setValue(0);
    Rows.resize(table.Pins.size());
    for (size_t i = 0; i < Rows.size(); ++i) {
        const auto pin = static_cast<int32_t>(i);
        TRow& row = Rows[i];
        row.AnalogCaption = new QLabel(rows_);
        row.AnalogCaption->hide();
        row.CheckBox = new QCheckBox(FromCore(PinCaption(table.Pins[i], TPinDriver::User)), rows_);
        connect(row.CheckBox, &QCheckBox::clicked, this, [this, pin](bool checked) {
            pins_.SetPinLevel(pin, checked ? 1 : 0);
            Refresh();
        });
        // A new analog value reaches the pin; the next refresh shows what follows from it.
        row.AnalogLabel = std::make_unique<TIntegerLabel>(
            *context_.Dialogs, row.AnalogCaption, nullptr, nullptr, 1023, "",
            [this, pin](TActiveLabel& label) {
                DisplayCode = static_cast<TIntegerLabel&>(label).DisplayCode;
                pins_.SetPinAnalog(pin, static_cast<int32_t>(label.Value));
            },
            pin);
        row.AnalogLabel->DisplayCode = DisplayCode;
        row.AnalogLabel->ShowValue();
        row.AnalogLabel->SetVisible(false);
    }
    const TcustomAC& comparator = Descriptors().AC;
    if (comparator.Present) {
        ShowPinRow(comparator.PlusPin);
        ShowPinRow(comparator.MinusPin);
    }
    Arrange();
}

void TDbgPinsForm::ShowPinRow(int32_t pin) {
    if (pin < 0 || pin >= static_cast<int32_t>(Rows.size())) return;
    Rows[static_cast<size_t>(pin)].AnalogLabel->SetVisible(true);
}

void TDbgPinsForm::Arrange() {
    int right = 0;
    for (size_t i = 0; i < Rows.size(); ++i) {
        TRow& row = Rows[i];
        const int top = HalfRow + static_cast<int>(i) * RowHeight;
        row.AnalogCaption->move(HalfRow, top);
        int left = HalfRow;
        if (row.AnalogLabel->Visible) left += 5 * CharWidth;
        row.CheckBox->adjustSize();
        row.CheckBox->resize(std::max(row.CheckBox->width(), 20 * CharWidth), row.CheckBox->height());
        row.CheckBox->move(left, top);
        right = std::max(right, left + row.CheckBox->width());
    }
    rows_->resize(right + HalfRow, (static_cast<int>(Rows.size()) + 1) * RowHeight + HalfRow);
}

void TDbgPinsForm::UpdateView() {
    if (!isVisible()) return;
    const TCustomPins& table = Descriptors().Pins;
    for (size_t i = 0; i < Rows.size() && i < table.Pins.size() && i < pins_.Pins.size(); ++i) {
        // The level the pin's drivers hold, the user's edits and the last instruction's
        // writes included; the hub's inputs see it at the next cycle.
        const TDbgPin state = pins_.PresentPin(static_cast<int32_t>(i));
        TRow& row = Rows[i];
        row.CheckBox->setText(FromCore(PinCaption(table.Pins[i], state.Driver)));
        row.CheckBox->setChecked(state.Level != 0);
        row.AnalogLabel->SetValue(state.Analog);
    }
    Arrange();
}

void TDbgPinsForm::EnableControls(bool enabled) {
    for (TRow& row : Rows) {
        row.CheckBox->setEnabled(enabled);
        row.AnalogLabel->SetEnabled(enabled);
    }
}

void TDbgPinsForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    ini.WriteInteger(Section, "Code", DisplayCode);
}

void TDbgPinsForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    DisplayCode = ReadDisplayCode(ini, Section, "Code");
    for (TRow& row : Rows) {
        row.AnalogLabel->DisplayCode = DisplayCode;
        row.AnalogLabel->ShowValue();
    }
}

} // namespace zk
