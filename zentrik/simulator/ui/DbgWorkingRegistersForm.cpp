#include "DbgWorkingRegistersForm.h"
#include "common/ui/TitledWindows.h"

#include "zentrik/widgets/IntegerEditorForm.h"
#include "zentrik/widgets/ValueDialogs.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtCanvas.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace zk {

TDbgWorkingRegistersForm::TDbgWorkingRegistersForm(TDbgFormContext& context)
    : TCustomDbgForm(context, QStringLiteral("Working Registers")), screen_(PaintScreen()) {
    SetShowed(true);
    setMouseTracking(true);
    Tables.Tables.resize(2);
    Tables.Tables[0].Section = "Working registers table 0";
    Tables.Tables[0].SetCount(32);
    Tables.Tables[0].SetColumns(2);
    Tables.Tables[1].Section = "Working registers table 1";

    PopupMenu = new QMenu(this);
    const std::vector<QAction*> items =
        AddRadioItems(PopupMenu, {"Binary", "Octal", "Decimal", "Hexadecimal"}, [this](int code) {
            Tables.SetDisplayCode(static_cast<uint8_t>(code));
            UpdateView();
        });
    std::copy(items.begin(), items.end(), RadixItems.begin());

    if (QMenu* view = context.ViewMenu) {
        const QList<QAction*> items = view->actions();
        view->insertAction(items.size() > 3 ? items[3] : nullptr, MenuItem);
    }
}

std::string TDbgWorkingRegistersForm::RegisterName(int32_t r) const {
    const auto& aliases = Chip().WorkingRegisters.Aliases;
    for (size_t i = aliases.size(); i-- > 0;)
        if (aliases[i].Number == r && aliases[i].Size == 1 && aliases[i].PartFlag == 0) return aliases[i].Name;
    return "R" + std::to_string(r);
}

void TDbgWorkingRegistersForm::BindView() {
    TWComponents& chip = Chip();
    const int32_t org = chip.WorkingRegisters.RegistersOrg;
    TIntegerTable& registers = Tables.Tables[0];
    for (int32_t r = 0; r < registers.Count(); ++r)
        registers.SetItem(r, RegisterName(r), "R" + std::to_string(r), chip.SRAM.Values, org + r, 1, 255, false, screen_);
    TIntegerTable& wide = Tables.Tables[1];
    std::vector<const TRegisterAliasRecord*> aliases;
    for (const TRegisterAliasRecord& alias : chip.WorkingRegisters.Aliases)
        if (alias.Size >= 2) aliases.push_back(&alias);
    wide.SetCount(static_cast<int>(aliases.size()));
    for (size_t i = 0; i < aliases.size(); ++i)
        wide.SetItem(static_cast<int>(i), aliases[i]->Name, {}, chip.SRAM.Values, org + aliases[i]->Number,
                     aliases[i]->Size, Arithmetic::PowersOf256[aliases[i]->Size] - 1, false, screen_);
}

void TDbgWorkingRegistersForm::ResetView() { Tables.SetEnabled(true); }

// The mark of the byte written last is read here, not after every instruction.
void TDbgWorkingRegistersForm::UpdateView() {
    Tables.SetChangedAddress(Chip().SRAM.LastWritten);
    const TPoint size = Tables.Arrange(screen_);
    if (size.X > 0 && size.Y > 0) setFixedSize(std::max(size.X, TitledWidth(*this)), size.Y);
    Tables.SetWidth(width());
    update();
}

void TDbgWorkingRegistersForm::EnableControls(bool enabled) {
    setEnabled(enabled);
    Tables.SetEnabled(enabled);
    update();
}

void TDbgWorkingRegistersForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TQtCanvas canvas(painter, rect());
    Tables.Paint(canvas, DbgColors::Window, screen_);
}

void TDbgWorkingRegistersForm::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (const TIntegerItem* item = Tables.HitItem(at.x(), at.y())) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(FromCore(item->Hint()));
    } else {
        unsetCursor();
        setToolTip({});
        QToolTip::hideText();
    }
}

void TDbgWorkingRegistersForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    TIntegerItem* item = Tables.HitItem(at.x(), at.y());
    if (!item || !item->Enabled) return;
    TIntegerEditorForm& editor = context_.Dialogs->Editor();
    editor.Editor.Open(item->Value(), item->DisplayCode, item->Signed, item->FixedSign, item->Max);
    editor.Execute(item->Caption);
    item->SetValue(editor.Editor.Result());
    item->DisplayCode = editor.Editor.DisplayCode;
    item->Signed = editor.Editor.Signed;
    Refresh();
}

void TDbgWorkingRegistersForm::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

void TDbgWorkingRegistersForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    Tables.SaveToIni(ini);
}

void TDbgWorkingRegistersForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    Tables.LoadFromIni(ini);
}

} // namespace zk
