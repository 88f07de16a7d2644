#include "DbgPortForm.h"

#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/simulator/CustomScreen.h"
#include "zentrik/simulator/DbgPins.h"
#include "zentrik/simulator/Debug.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace zk {

namespace {
constexpr const char* kTitles[] = {"Port:", "DDR:", "Pin:"};
constexpr const char* kNames[] = {"Port", "DDR", "Pin"};
} // namespace

TDbgPortForm::TDbgPortForm(TDbgFormContext& context, TDbgPins& pins, int32_t index)
    : TCustomDbgForm(context, QStringLiteral("Port ") + QChar(QLatin1Char(static_cast<char>('A' + index)))),
      pins_(pins), index_(index) {
    const std::string letter(1, static_cast<char>('A' + index));
    Section = "\\ Port " + letter;
    for (int bit = 0; bit < 8; ++bit) {
        BitLabels[bit] = new QLabel(QString::number(bit), this);
        BitLabels[bit]->adjustSize();
    }
    for (int row = 0; row < 3; ++row) {
        TRow& r = Rows[row];
        r.Panel = new QFrame(this);
        r.Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        r.TitleLabel = new QLabel(QString::fromLatin1(kTitles[row]), r.Panel);
        r.TitleLabel->adjustSize();
        for (int bit = 0; bit < 8; ++bit) {
            auto* check = new QCheckBox(r.Panel);
            connect(check, &QCheckBox::clicked, this, [this, row, bit](bool checked) { BitClicked(row, bit, checked); });
            r.Boxes[bit] = check;
        }
        r.ValueLabel = new QLabel(r.Panel);
        // The user's byte goes straight into the register, as the program never wrote it.
        r.Value = std::make_unique<TIntegerLabel>(
            *context.Dialogs, r.ValueLabel, r.TitleLabel, nullptr, 255, kNames[row] + letter,
            [this](TActiveLabel& label) {
                DisplayCode = static_cast<TIntegerLabel&>(label).DisplayCode;
                Chip().SRAM.WriteValue(Address(label.Tag), 1, static_cast<uint64_t>(label.Value));
                Refresh();
            },
            row);
    }
    Layout();
    MenuItem->setText(windowTitle());
    if (QMenu* group = context.Group(TDbgMenuGroup::IORegisters)) group->addAction(MenuItem);
}

TDbgPortForm::~TDbgPortForm() = default;

const TCustomPort& TDbgPortForm::Port() const { return Descriptors().Ports.Ports[static_cast<size_t>(index_)]; }

int32_t TDbgPortForm::Address(int row) const {
    const TCustomPort& port = Port();
    return (row == PortRow ? port.PORT : row == DDRRow ? port.DDR : port.PIN).Address;
}

int32_t TDbgPortForm::BitOf(int row, int bit) const {
    const TCustomPort::TBit& b = Port().Bits[static_cast<size_t>(bit)];
    return row == PortRow ? b.PORT : row == DDRRow ? b.DD : b.PIN;
}

void TDbgPortForm::BitClicked(int row, int bit, bool checked) {
    Chip().SetIOBit(BitOf(row, bit), checked);
    if (row == PinRow) pins_.SetPinLevel(Port().Bits[static_cast<size_t>(bit)].Pin, checked ? 1 : 0);
    Refresh();
}

void TDbgPortForm::BindView() {
    const bool present = index_ < static_cast<int32_t>(Descriptors().Ports.Ports.size()) && Port().Present;
    SetPeripheralPresent(present);
    if (!present) return;
    for (int row = 0; row < 3; ++row)
        for (int bit = 0; bit < 8; ++bit) Rows[row].Boxes[bit]->setVisible(BitOf(row, bit) >= 0);
    Layout();
}

// The bit numbers, then the rows of the registers the chip has, one under the other: each
// row's title, its boxes with bit 7 at the left, its value. The titles' column is as wide
// as the widest title, each number centred over the boxes of its bit.
void TDbgPortForm::Layout() {
    const int box = ScaleByPPI(17);
    const int gap = QuarterRow;
    int titles = 0;
    for (const TRow& r : Rows) titles = std::max(titles, r.TitleLabel->width());
    const int boxesLeft = gap + titles + gap;
    QStyleOptionButton option;
    option.initFrom(Rows[0].Boxes[0]);
    const QRect mark = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, Rows[0].Boxes[0]);
    const int markCentre = std::clamp(mark.center().x(), 0, box - 1);
    int width = 0;
    for (TRow& r : Rows) {
        r.TitleLabel->move(gap, gap + (box - r.TitleLabel->height()) / 2);
        for (int bit = 0; bit < 8; ++bit) r.Boxes[bit]->setGeometry(boxesLeft + (7 - bit) * box, gap, box, box);
        r.ValueLabel->move(boxesLeft + 8 * box + gap, gap + (box - r.ValueLabel->height()) / 2);
        width = std::max(width, r.ValueLabel->x() + std::max(r.ValueLabel->width(), 4 * CharWidth) + gap);
    }
    const int panelLeft = gap;
    for (int bit = 0; bit < 8; ++bit) {
        QLabel& number = *BitLabels[bit];
        const int centre = panelLeft + boxesLeft + (7 - bit) * box + markCentre;
        number.move(centre - (number.width() - 1) / 2, gap);
    }
    int top = gap + BitLabels[0]->height();
    for (int row = 0; row < 3; ++row) {
        TRow& r = Rows[row];
        const bool shown = Address(row) >= 0;
        r.Panel->setVisible(shown);
        r.Value->SetVisible(shown);
        if (!shown) continue;
        r.Panel->setGeometry(panelLeft, top, width, box + 2 * gap);
        top += r.Panel->height();
    }
    setFixedSize(panelLeft + width + gap, top + gap);
}

void TDbgPortForm::UpdateView() {
    if (!isVisible() || !PeripheralPresent) return;
    const TSRAM& sram = Chip().SRAM;
    for (int row = 0; row < 3; ++row) {
        TRow& r = Rows[row];
        if (Address(row) < 0) continue;
        r.Value->SetValue(static_cast<int64_t>(sram.ReadValue(Address(row), 1)));
        for (int bit = 0; bit < 8; ++bit) r.Boxes[bit]->setChecked(Chip().GetIOBit(BitOf(row, bit)));
    }
    Layout();
}

void TDbgPortForm::EnableControls(bool enabled) {
    for (TRow& r : Rows) {
        r.Value->SetEnabled(enabled);
        r.TitleLabel->setEnabled(enabled);
        for (QCheckBox* box : r.Boxes) box->setEnabled(enabled);
    }
    for (QLabel* label : BitLabels) label->setEnabled(enabled);
}

void TDbgPortForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    ini.WriteInteger(Section, "Code", DisplayCode);
}

void TDbgPortForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    DisplayCode = ReadDisplayCode(ini, Section, "Code");
    for (TRow& r : Rows) {
        r.Value->DisplayCode = DisplayCode;
        r.Value->ShowValue();
    }
}

} // namespace zk
