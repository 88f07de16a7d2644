#include "DbgProcessorForm.h"

#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/simulator/CustomScreen.h"
#include "zentrik/simulator/Debug.h"
#include "common/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>

namespace zk {

namespace {

constexpr const char* kBitNames = "CZNVSHTI";  // bit 0 first

QLabel* MakeLabel(QWidget* parent, const QString& text, bool bold) {
    auto* label = new QLabel(text, parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->adjustSize();
    return label;
}

} // namespace

TDbgProcessorForm::TDbgProcessorForm(TDbgFormContext& context) : TCustomDbgForm(context, QStringLiteral("Processor")) {
    SetShowed(true);
    SREGPanel = new QFrame(this);
    SREGPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SREGLabel = MakeLabel(SREGPanel, QStringLiteral("Status Register:"), true);
    SREGLabel->setToolTip(QStringLiteral("SREG"));

    PCCaptionLabel = MakeLabel(SREGPanel, QStringLiteral("Program counter : "), true);
    SPCaptionLabel = MakeLabel(SREGPanel, QStringLiteral("Stack pointer : "), true);
    SPLimitCaptionLabel = MakeLabel(SREGPanel, QStringLiteral("Limit of stack : "), true);
    const int captionWidth = PCCaptionLabel->width();
    const int step = ScaleByPPI(22);
    const int boxesWidth = 8 * step;
    const int width = std::max(boxesWidth, captionWidth + 6 * CharWidth) + 2 * HalfRow;

    SREGLabel->move((width - SREGLabel->width()) / 2, QuarterRow);
    const int left = (width - boxesWidth) / 2;
    for (int bit = 7; bit >= 0; --bit) {
        const int x = left + (7 - bit) * step;
        SREGLabels[bit] = MakeLabel(SREGPanel, QString(QLatin1Char(kBitNames[bit])), false);
        SREGLabels[bit]->setToolTip(QStringLiteral("SREG"));
        SREGLabels[bit]->move(x + (step - SREGLabels[bit]->width()) / 2, QuarterRow + RowHeight);
        SREGCheckBoxes[bit] = new QCheckBox(SREGPanel);
        SREGCheckBoxes[bit]->setToolTip(QStringLiteral("SREG"));
        SREGCheckBoxes[bit]->adjustSize();
        SREGCheckBoxes[bit]->move(x + (step - SREGCheckBoxes[bit]->width()) / 2, QuarterRow + 2 * RowHeight);
        connect(SREGCheckBoxes[bit], &QCheckBox::clicked, this, [this, bit](bool checked) { SREGClicked(bit, checked); });
    }

    const int top = QuarterRow + 3 * RowHeight + QuarterRow;
    const int valueX = HalfRow + captionWidth;
    int row = 0;
    for (QLabel* caption : {PCCaptionLabel, SPCaptionLabel, SPLimitCaptionLabel}) {
        caption->setAlignment(Qt::AlignRight);
        caption->setFixedWidth(captionWidth);
        caption->move(HalfRow, top + row++ * RowHeight);
    }
    PCLabel = MakeLabel(SREGPanel, {}, false);
    SPLabel = MakeLabel(SREGPanel, {}, false);
    SPLimitLabel = MakeLabel(SREGPanel, {}, false);
    row = 0;
    for (QLabel* value : {PCLabel, SPLabel, SPLimitLabel}) value->move(valueX, top + row++ * RowHeight);

    setFixedWidth(width);
    auto change = [this](TActiveLabel& label) { LabelChange(label.Tag, label.Value); };
    Labels = std::make_unique<TTableOfIntegerLabel>(*context.Dialogs, *this, change);
    PC = &Labels->Add(PCLabel, PCCaptionLabel, 65535, "PC", 0);
    SP = &Labels->Add(SPLabel, SPCaptionLabel, 65535, "SP", 1);
    SPLimit = &Labels->Add(SPLimitLabel, SPLimitCaptionLabel, 65535, "", 2);
    Labels->FitOwner();
    SREGPanel->setGeometry(rect());

    MenuItem->setText(QStringLiteral("Procesor"));
    if (QMenu* view = context.ViewMenu) {
        const QList<QAction*> items = view->actions();
        view->insertAction(items.size() > 2 ? items[2] : nullptr, MenuItem);
    }
}

TDbgProcessorForm::~TDbgProcessorForm() = default;

// Chips without a stack pointer in the data space use the hardware stack: no SP rows.
// SP is one byte wide without SPH.
void TDbgProcessorForm::BindView() {
    const TCPUBinding& binding = CPU().Binding();
    const bool stack = binding.SPL >= 0;
    SP->SetVisible(stack);
    SPLimit->SetVisible(stack);
    SP->Max = binding.SPH >= 0 ? 65535 : 255;
}

void TDbgProcessorForm::UpdateView() {
    if (!isVisible() || CPU().Binding().SREG < 0) return;  // nothing bound yet
    TDbgCPU& cpu = CPU();
    const uint8_t sreg = cpu.GetSREG();
    for (int bit = 0; bit < 8; ++bit) SREGCheckBoxes[bit]->setChecked((sreg >> bit) & 1);
    PC->SetValue(cpu.PC);
    if (SP->Visible) {
        SP->SetValue(cpu.GetSP());
        SPLimit->SetValue(cpu.SPLimit);
    }
    Labels->FitOwner();
    SREGPanel->setGeometry(rect());
}

void TDbgProcessorForm::EnableControls(bool enabled) { setEnabled(enabled); }

void TDbgProcessorForm::SREGClicked(int bit, bool checked) {
    TDbgCPU& cpu = CPU();
    const auto mask = static_cast<uint8_t>(1 << bit);
    cpu.SetSREG(static_cast<uint8_t>((cpu.GetSREG() & ~mask) | (checked ? mask : 0)));
    Refresh();
}

void TDbgProcessorForm::LabelChange(int tag, int64_t value) {
    TDbgCPU& cpu = CPU();
    switch (tag) {
    case 0: cpu.PC = static_cast<uint16_t>(value); break;
    case 1: cpu.SetSP(static_cast<uint16_t>(value)); break;
    case 2: cpu.SPLimit = static_cast<uint32_t>(value); break;
    default: break;
    }
    Refresh();
}

void TDbgProcessorForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    ini.WriteInteger(Section, "PC code", PC->DisplayCode);
    ini.WriteInteger(Section, "SP code", SP->DisplayCode);
    ini.WriteInteger(Section, "SP limit code", SPLimit->DisplayCode);
}

void TDbgProcessorForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    const std::pair<TIntegerLabel*, const char*> codes[] = {{PC, "PC code"}, {SP, "SP code"}, {SPLimit, "SP limit code"}};
    for (const auto& [label, key] : codes) {
        label->DisplayCode = ReadDisplayCode(ini, Section, key);
        label->ShowValue();
    }
}

} // namespace zk
