#include "CustomDbgWatchForm.h"

#include "zentrik/widgets/IntegerEditorForm.h"
#include "zentrik/widgets/ValueDialogs.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/ui/ModalDialog.h"
#include "common/ui/RangeSpinBox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

namespace zk {

TAddDbgWatchForm::TAddDbgWatchForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select the watches:"));
    List = new QListWidget(this);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(List, &QListWidget::itemSelectionChanged, this,
            [this] { Buttons->button(QDialogButtonBox::Ok)->setEnabled(!List->selectedItems().isEmpty()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List);
    layout->addWidget(Buttons);
}

std::vector<int> TAddDbgWatchForm::Execute(const std::vector<TDbgWatchSymbol>& symbols) {
    List->clear();
    for (const TDbgWatchSymbol& s : symbols) List->addItem(FromCore(s.Name));
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    std::vector<int> chosen;
    if (ExecFromActiveWindow(*this) != QDialog::Accepted) return chosen;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected()) chosen.push_back(i);
    return chosen;
}

TDbgWatchEditForm::TDbgWatchEditForm(QWidget* parent) : QDialog(parent) {
    BytesEdit = new TRangeSpinBox(this);
    BytesEdit->setRange(1, 4);
    CountEdit = new TRangeSpinBox(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Bytes:"), BytesEdit);
    layout->addRow(QStringLiteral("Count:"), CountEdit);
    layout->addRow(buttons);
}

bool TDbgWatchEditForm::Execute(const TDbgWatchList& list, TDbgWatchItem& watch) {
    setWindowTitle(FromCore(watch.Name));
    const auto limit = [this, &list, &watch](int bytes) { CountEdit->setRange(1, list.MaxCount(watch, bytes)); };
    const QMetaObject::Connection follow = connect(BytesEdit, &QSpinBox::valueChanged, this, limit);
    BytesEdit->setValue(watch.Bytes);
    limit(watch.Bytes);
    CountEdit->setValue(watch.Count);
    const bool ok = ExecFromActiveWindow(*this) == QDialog::Accepted;
    disconnect(follow);
    if (ok) list.SetSize(watch, BytesEdit->value(), CountEdit->value());
    return ok;
}

TCustomDbgWatchForm::TCustomDbgWatchForm(TDbgFormContext& context, const QString& caption, TDbgMenuGroup group)
    : TDbgScrolledForm(context, caption) {
    Section = ToCore(caption);
    OnValueChange = [this] { Refresh(); };
    AddDialog = new TAddDbgWatchForm(this);
    EditDialog = new TDbgWatchEditForm(this);
    setFocusPolicy(Qt::StrongFocus);

    AddWatchesItem = PopupMenu->addAction(QStringLiteral("Add watches"), this, [this] { AddWatches(); });
    AddPopupKey(AddWatchesItem, Qt::Key_Insert, true);
    ShowAllWatchesItem = PopupMenu->addAction(QStringLiteral("Show all watches"), this, [this] { ShowAllWatches(); });
    PopupMenu->addSeparator();
    SelectAllItem = PopupMenu->addAction(QStringLiteral("Select All"), this, [this] {
        List.SelectAll(true);
        PaintBox->update();
    });
    AddPopupKey(SelectAllItem, Qt::CTRL | Qt::Key_A, true);
    UnselectAllItem = PopupMenu->addAction(QStringLiteral("Unselect All"), this, [this] {
        List.SelectAll(false);
        PaintBox->update();
    });
    AddPopupKey(UnselectAllItem, Qt::Key_Escape, false);
    DeleteSelectedWatchesItem = PopupMenu->addAction(QStringLiteral("Delete selected watches"), this, [this] {
        List.DeleteSelected();
        Redraw();
    });
    AddPopupKey(DeleteSelectedWatchesItem, Qt::Key_Delete, true);
    PopupMenu->addSeparator();
    ShowAddressItem = PopupMenu->addAction(QStringLiteral("Show address"));
    ShowAddressItem->setCheckable(true);
    connect(ShowAddressItem, &QAction::triggered, this, [this](bool checked) {
        List.ShowAddress = checked;
        PaintBox->update();
    });
    const std::vector<QAction*> addressItems =
        AddRadioItems(PopupMenu->addMenu(QStringLiteral("Address code")), {"Binary", "Octal", "Decimal", "Hexadecimal"},
                      [this](int code) {
                          List.AddressCode = static_cast<uint8_t>(code);
                          PaintBox->update();
                      });
    std::copy(addressItems.begin(), addressItems.end(), AddressCodeItems.begin());
    const std::vector<QAction*> dataItems = AddRadioItems(
        PopupMenu->addMenu(QStringLiteral("Data code")), {"Binary", "Octal", "Decimal", "Hexadecimal", "Character"},
        [this](int code) {
            List.SetDataCode(static_cast<uint8_t>(code));
            Redraw();
        });
    std::copy(dataItems.begin(), dataItems.end(), DataCodeItems.begin());
    AddressCodeItems[3]->setChecked(true);

    MenuItem->setText(QStringLiteral("Watch"));
    if (QMenu* menu = context.Group(group)) menu->addAction(MenuItem);
    resize(40 * CharWidth, 8 * screen_.Row + 4);
}

void TCustomDbgWatchForm::ClearSymbols() {
    List.Symbols.clear();
    List.FirstRow = 0;
}

void TCustomDbgWatchForm::AddWatches() {
    if (!List.Active) return;
    List.Add(AddDialog->Execute(List.Symbols));
    Redraw();
}

void TCustomDbgWatchForm::ShowAllWatches() {
    List.ShowAll();
    Redraw();
}

void TCustomDbgWatchForm::BindView() {
    BindMemory();
    List.Bind();
    ScrollBar->setValue(0);
}

void TCustomDbgWatchForm::ResetView() {
    List.FirstRow = 0;
    ScrollBar->setValue(0);
    List.HoverItem = List.HoverElement = -1;
    List.LastWritten = -1;
    List.Active = true;
    List.SelectAll(false);
    PaintBox->update();
}

void TCustomDbgWatchForm::UpdateView() {
    if (!isVisible()) return;
    MarkLastWritten();
    Redraw();
}

void TCustomDbgWatchForm::EnableControls(bool enabled) {
    List.Active = enabled;
    if (!enabled) List.HoverItem = List.HoverElement = -1;
    PaintBox->update();
}

void TCustomDbgWatchForm::MouseLeaveClient() {
    List.HoverItem = List.HoverElement = -1;
    PaintBox->setToolTip({});
    PaintBox->update();
}

void TCustomDbgWatchForm::Paint(ICanvas& canvas) const { List.Paint(canvas, PaintBox->height(), screen_); }

int32_t TCustomDbgWatchForm::ScrollMax() const { return List.ScrollMax(PaintBox->height(), screen_); }

int TCustomDbgWatchForm::VisibleRows() const { return List.VisibleRows(PaintBox->height(), screen_); }

void TCustomDbgWatchForm::Hover(const QPoint& at) {
    const TDbgWatchList::THit hit = List.Active ? List.HitAt(at.x(), at.y(), screen_) : TDbgWatchList::THit{};
    if (hit.Item == List.HoverItem && hit.Element == List.HoverElement) return;
    List.HoverItem = hit.Item;
    List.HoverElement = hit.Element;
    if (hit.Item >= 0 && hit.Element >= 0) {
        const TDbgWatchItem& w = List.Watches[static_cast<size_t>(hit.Item)];
        PaintBox->setToolTip(FromCore(List.ElementHint(w, hit.Element)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else {
        PaintBox->setToolTip({});
        QToolTip::hideText();
    }
    if (hit.Item >= 0) PaintBox->setCursor(Qt::PointingHandCursor);
    else PaintBox->unsetCursor();
    PaintBox->update();
}

void TCustomDbgWatchForm::EditElement() {
    if (List.HoverItem < 0 || List.HoverElement < 0) return;
    TDbgWatchItem& w = List.Watches[static_cast<size_t>(List.HoverItem)];
    const int element = List.HoverElement;
    TIntegerEditorForm& editor = context_.Dialogs->Editor();
    editor.Editor.Open(List.ElementValue(w, element), w.DisplayCode, w.Signed, false, TDbgWatchList::ElementMax(w));
    editor.Execute(List.ElementName(w, element));
    List.SetElementValue(w, element, editor.Editor.Result());
    w.DisplayCode = editor.Editor.DisplayCode;
    w.Signed = editor.Editor.Signed;
    ValueChanged();
}

void TCustomDbgWatchForm::EditWatch() {
    if (List.HoverItem < 0 || List.HoverElement >= 0) return;
    if (EditDialog->Execute(List, List.Watches[static_cast<size_t>(List.HoverItem)])) Redraw();
}

bool TCustomDbgWatchForm::PaintBoxEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: Hover(static_cast<QMouseEvent*>(event)->position().toPoint()); return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        Hover(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !List.Active) return true;
        if (event->type() == QEvent::MouseButtonDblClick) {
            const int item = List.HoverItem;
            EditElement();
            EditWatch();
            List.HoverItem = item;
        }
        List.ClickSelect(List.HoverItem, mouse->modifiers() & Qt::ControlModifier, mouse->modifiers() & Qt::ShiftModifier);
        PaintBox->update();
        return true;
    }
    default: return false;
    }
}

void TCustomDbgWatchForm::BeforePopup() { DeleteSelectedWatchesItem->setEnabled(List.AnySelected()); }

void TCustomDbgWatchForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    List.SaveToIni(ini, Section);
}

void TCustomDbgWatchForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    List.LoadFromIni(ini, Section);
    ShowAddressItem->setChecked(List.ShowAddress);
    AddressCodeItems[List.AddressCode]->setChecked(true);
}

namespace {

std::vector<TDbgWatchSymbol> VariableSymbols(const TNameTable<TVariableRecord>& names) {
    std::vector<TDbgWatchSymbol> symbols;
    for (const TVariableRecord& v : names) symbols.push_back({v.Name, v.Address, v.Size, v.Count});
    return symbols;
}

} // namespace

TDbgSRAMWatchForm::TDbgSRAMWatchForm(TDbgFormContext& context)
    : TCustomDbgWatchForm(context, QStringLiteral("SRAM Watch"), TDbgMenuGroup::SRAM) {}

void TDbgSRAMWatchForm::BindMemory() {
    TSRAM& sram = Chip().SRAM;
    List.Memory = TMemoryRange::Bytes(sram.Values, 0, sram.SRAMSize);
    List.LastAddress = sram.SRAMSize - 1;
    List.Symbols = VariableSymbols(sram.Names);
}

void TDbgSRAMWatchForm::MarkLastWritten() { List.LastWritten = Chip().SRAM.LastWritten; }

TDbgEEPROMWatchForm::TDbgEEPROMWatchForm(TDbgFormContext& context)
    : TCustomDbgWatchForm(context, QStringLiteral("EEPROM Watch"), TDbgMenuGroup::EEPROM) {}

void TDbgEEPROMWatchForm::BindMemory() {
    TEEPROM& eeprom = Chip().EEPROM;
    List.Memory = TMemoryRange::Bytes(eeprom.Values, 0, eeprom.AvailableSize());
    List.LastAddress = eeprom.AvailableSize() - 1;
    List.Symbols = VariableSymbols(eeprom.Names);
}

void TDbgEEPROMWatchForm::MarkLastWritten() { List.LastWritten = Chip().EEPROM.LastWritten; }

TDbgPgmWatchForm::TDbgPgmWatchForm(TDbgFormContext& context)
    : TCustomDbgWatchForm(context, QStringLiteral("Program labels"), TDbgMenuGroup::Program) {}

void TDbgPgmWatchForm::BindMemory() {
    TPgm& pgm = Chip().Pgm;
    List.Memory = TMemoryRange::Words(pgm.Words, pgm.ProgramSize * 2);
    List.LastAddress = pgm.ProgramSize * 2 - 1;
    List.Symbols.clear();
    if (const ILabelTable* labels = Chip().Labels)
        for (int32_t i = 0; i < labels->LabelCount(); ++i)
            if (!labels->LabelName(i).empty())
                List.Symbols.push_back({std::string(labels->LabelName(i)), labels->LabelAddress(i) * 2, 1, 1});
}

} // namespace zk
