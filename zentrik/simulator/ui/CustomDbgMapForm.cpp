/*
 * Implements the map windows: a scrolled grid of cells over one chip memory, which a TMemoryRange
 * reaches through Map. The SRAM, EEPROM, program and I/O register windows differ only in the range
 * that BindView wraps and in how the last written address becomes a cell. The popup menu's radio
 * items and the Set methods keep Map's codes and the checked items in step, and each Set method
 * ends in ContentChanged, which may refit the width. Paint box events drive the hover, the address
 * tooltip and the value editor. The settings go to the window's section of the desktop file.
 */
#include "CustomDbgMapForm.h"

#include "zentrik/widgets/IntegerEditorForm.h"
#include "zentrik/widgets/ValueDialogs.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace zk {

TCustomDbgMapForm::TCustomDbgMapForm(TDbgFormContext& context, const QString& caption, TDbgMenuGroup group)
    : TDbgScrolledForm(context, caption) {
    // Overrides the base's section name, which starts with a backslash: the window's place and the
    // map settings are stored under the bare caption.
    Section = ToCore(caption);
    // std::copy does not check sizes, so each target array must hold at least as many actions as
    // the menu has captions.
    const auto copy = [](const std::vector<QAction*>& from, auto& to) { std::copy(from.begin(), from.end(), to.begin()); };
    copy(AddRadioItems(PopupMenu->addMenu(QStringLiteral("Data Code")),
                       {"Binary", "Octal", "Decimal", "Hexadecimal", "Character"},
                       [this](int i) { SetDataCode(static_cast<uint8_t>(i)); }),
         DataCodeItems);
    copy(AddRadioItems(PopupMenu->addMenu(QStringLiteral("Address Code")), {"Binary", "Octal", "Decimal", "Hexadecimal"},
                       [this](int i) { SetAddressCode(static_cast<uint8_t>(i)); }),
         AddressCodeItems);
    // Menu item 0 stands for 1 byte and item 1 for 2 bytes, hence i + 1.
    copy(AddRadioItems(PopupMenu->addMenu(QStringLiteral("Bytes")), {"1 byte (8 bits)", "2 bytes (16 bits)"},
                       [this](int i) { SetItemSize(i + 1); }),
         BytesItems);
    SignedItem = PopupMenu->addAction(QStringLiteral("Signed"));
    SignedItem->setCheckable(true);
    connect(SignedItem, &QAction::triggered, this, [this](bool checked) { SetSigned(checked); });

    // Runs only after every menu array is filled, since each Set method checks an item. Code 3
    // selects Hexadecimal in both code menus.
    SetDataCode(3);
    SetAddressCode(3);
    SetItemSize(1);
    SetSigned(false);
    ResetView();
    MenuItem->setText(QStringLiteral("Map"));
    if (QMenu* menu = context.Group(group)) menu->addAction(MenuItem);
    // Taken after the codes and the size are set, because the address column and the cells depend
    // on them. The height holds 8 rows plus 4 pixels.
    defaultWidth_ = DefaultWidth();
    resize(defaultWidth_, 8 * screen_.Row + 4);
}

int TCustomDbgMapForm::DefaultWidth() const {
    const QMargins frame = layout()->contentsMargins();
    // The right edge of the last cell of a row, plus a quarter row of margin, the scroll bar's
    // width and the layout's side margins.
    return Map.CellRight(Map.Layout(screen_), Map.CellsPerRow() - 1, screen_) + screen_.Quarter +
           ScrollBar->sizeHint().width() + frame.left() + frame.right();
}

// The address column grows with the range and the cells with their codes; a window that has
// its default width keeps showing whole rows, one that was given a width keeps it.
void TCustomDbgMapForm::ContentChanged() {
    if (width() == defaultWidth_) {
        defaultWidth_ = DefaultWidth();
        resize(defaultWidth_, height());
    }
    Redraw();
}

void TCustomDbgMapForm::SetRange(const TMemoryRange& memory, int32_t baseAddress) {
    Map.Memory = memory;
    Map.BaseAddress = baseAddress;
    ContentChanged();
}

void TCustomDbgMapForm::SetDataCode(uint8_t code) {
    // A code above 4 falls back to 3, which keeps the index within the five Data Code items.
    Map.DataCode = code > 4 ? 3 : code;
    DataCodeItems[Map.DataCode]->setChecked(true);
    ContentChanged();
}

void TCustomDbgMapForm::SetAddressCode(uint8_t code) {
    // Only four address codes exist, so any code above 3 becomes 3.
    Map.AddressCode = code > 3 ? 3 : code;
    AddressCodeItems[Map.AddressCode]->setChecked(true);
    ContentChanged();
}

void TCustomDbgMapForm::SetItemSize(int size) {
    Map.SetItemSize(size);
    // The checked item follows the size that Map stored, not the argument.
    BytesItems[Map.ItemSize - 1]->setChecked(true);
    ContentChanged();
}

void TCustomDbgMapForm::SetSigned(bool isSigned) {
    Map.Signed = isSigned;
    SignedItem->setChecked(isSigned);
    ContentChanged();
}

int32_t TCustomDbgMapForm::ScrollMax() const { return Map.ScrollMax(PaintBox->height(), screen_); }

int TCustomDbgMapForm::VisibleRows() const { return TDbgMap::VisibleRows(PaintBox->height(), screen_); }

void TCustomDbgMapForm::Paint(ICanvas& canvas) const { Map.Paint(canvas, PaintBox->height(), screen_); }

void TCustomDbgMapForm::UpdateView() {
    // A hidden window skips the work; showEvent calls UpdateView again when the window shows.
    if (!isVisible()) return;
    MarkLastWritten();
    Redraw();
}

void TCustomDbgMapForm::ResetView() {
    Map.FirstRow = 0;
    ScrollBar->setValue(0);
    Map.HoverIndex = -1;
    Map.LastWritten = -1;
    Map.Active = true;
    PaintBox->update();
}

void TCustomDbgMapForm::EnableControls(bool enabled) {
    Map.Active = enabled;
    // Dropping the hover means no cell counts as hovered while the map is inactive.
    if (!enabled) Map.HoverIndex = -1;
    PaintBox->update();
}

void TCustomDbgMapForm::MouseLeaveClient() {
    Map.HoverIndex = -1;
    PaintBox->setToolTip({});
    PaintBox->update();
}

void TCustomDbgMapForm::Hover(const QPoint& at) {
    // An inactive map hovers no cell. An unchanged cell returns early, so the cursor and the
    // tooltip are not reset at each mouse move.
    const int32_t index = Map.Active ? Map.CellAt(at.x(), at.y(), screen_) : -1;
    if (index == Map.HoverIndex) return;
    Map.HoverIndex = index;
    if (index >= 0) {
        PaintBox->setCursor(Qt::PointingHandCursor);
        PaintBox->setToolTip(FromCore("Address: " + Map.AddressText(index)));
    } else {
        PaintBox->unsetCursor();
        PaintBox->setToolTip({});
        // Clearing the tooltip does not close one already shown for the previous cell.
        QToolTip::hideText();
    }
    PaintBox->update();
}

void TCustomDbgMapForm::EditCell(int32_t index) {
    TIntegerEditorForm& editor = context_.Dialogs->Editor();
    // Opens on the value of the cell's 1 or 2 bytes, in the map's code and sign, with Map.CellMax
    // as the limit.
    editor.Editor.Open(Map.Memory.Read(index, Map.ItemSize), Map.DataCode, Map.Signed, Map.FixedSign, Map.CellMax());
    editor.Execute(ToCore(windowTitle()) + ".  Value by address: " + Map.AddressText(index));
    // Writes the result over ItemSize bytes, low byte first. The sign and the code chosen in the
    // editor then become the map's, and Refresh passes the edit to the simulation.
    Map.Memory.Write(index, Map.ItemSize, editor.Editor.Result());
    SetSigned(editor.Editor.Signed);
    SetDataCode(editor.Editor.DisplayCode);
    Refresh();
}

bool TCustomDbgMapForm::PaintBoxEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: Hover(static_cast<QMouseEvent*>(event)->position().toPoint()); return false;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The hover is updated before the button is tested, so the cell edited is the one under
        // the pointer even when no move came first.
        Hover(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && Map.Active && Map.HoverIndex >= 0) EditCell(Map.HoverIndex);
        return true;
    }
    case QEvent::Wheel:
        // Each wheel event moves the scroll bar by 2: forward when the vertical angle is negative,
        // back when it is positive.
        ScrollBar->setValue(ScrollBar->value() + (static_cast<QWheelEvent*>(event)->angleDelta().y() < 0 ? 2 : -2));
        return true;
    default: return false;
    }
}

// A width fitted to the content is not kept: taken for the user's at the next start, it
// would stay when the content changes.
void TCustomDbgMapForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    // Runs after the base has written Width, so the key it just wrote is removed again.
    if (width() == defaultWidth_) ini.DeleteKey(Section, "Width");
    Map.SaveToIni(ini, Section);
}

void TCustomDbgMapForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    Map.LoadFromIni(ini, Section);
    // The Set methods run again with the loaded values, so out-of-range codes fall back, and the
    // menu checks and the default width follow.
    SetDataCode(Map.DataCode);
    SetAddressCode(Map.AddressCode);
    SetItemSize(Map.ItemSize);
    SetSigned(Map.Signed);
}

TDbgSRAMMapForm::TDbgSRAMMapForm(TDbgFormContext& context)
    : TCustomDbgMapForm(context, QStringLiteral("SRAM Map"), TDbgMenuGroup::SRAM) {}

void TDbgSRAMMapForm::BindView() {
    TSRAM& sram = Chip().SRAM;
    // Cell 0 is address SRAMOrg, and the range runs up to SRAMSize: SRAMOrg 96 with SRAMSize 1120
    // gives 1024 cells.
    SetRange(TMemoryRange::Bytes(sram.Values, sram.SRAMOrg, sram.SRAMSize - sram.SRAMOrg), sram.SRAMOrg);
}

// LastWritten holds an absolute address, so subtracting SRAMOrg turns it into a cell index.
void TDbgSRAMMapForm::MarkLastWritten() { Map.LastWritten = InRange(Chip().SRAM.LastWritten - Chip().SRAM.SRAMOrg); }

void TDbgSRAMMapForm::RestoreShowed() {
    // In on-chip debugging the window forgets that it was open, so the base does not show it
    // again.
    if (context_.OnChip && context_.OnChip()) Showed = false;
    TCustomDbgMapForm::RestoreShowed();
}

TDbgEEPROMMapForm::TDbgEEPROMMapForm(TDbgFormContext& context)
    : TCustomDbgMapForm(context, QStringLiteral("EEPROM Map"), TDbgMenuGroup::EEPROM) {}

void TDbgEEPROMMapForm::BindView() {
    TEEPROM& eeprom = Chip().EEPROM;
    SetRange(TMemoryRange::Bytes(eeprom.Values, 0, eeprom.AvailableSize()), 0);
}

void TDbgEEPROMMapForm::MarkLastWritten() { Map.LastWritten = InRange(Chip().EEPROM.LastWritten); }

void TDbgEEPROMMapForm::RestoreShowed() {
    if (context_.OnChip && context_.OnChip()) Showed = false;
    TCustomDbgMapForm::RestoreShowed();
}

TDbgPgmMapForm::TDbgPgmMapForm(TDbgFormContext& context)
    : TCustomDbgMapForm(context, QStringLiteral("Programm Map"), TDbgMenuGroup::Program) {
    // Program memory is shown as 2-byte cells. FixedSign is passed to the editor at each edit.
    SetItemSize(2);
    Map.FixedSign = true;
}

void TDbgPgmMapForm::BindView() {
    TPgm& pgm = Chip().Pgm;
    // ProgramSize counts words, so the range spans twice as many bytes.
    SetRange(TMemoryRange::Words(pgm.Words, pgm.ProgramSize * 2), 0);
}

TDbgIORegistersMapForm::TDbgIORegistersMapForm(TDbgFormContext& context)
    : TCustomDbgMapForm(context, QStringLiteral("I/O registers Map"), TDbgMenuGroup::IORegisters) {}

void TDbgIORegistersMapForm::BindView() {
    TIORegisters& io = Chip().IORegisters;
    // The I/O registers lie inside SRAM's byte vector, starting at PortsOrg. Cell 0 is the byte at
    // PortsOrg, and the addresses shown start from 0.
    SetRange(TMemoryRange::Bytes(Chip().SRAM.Values, io.PortsOrg, io.PortsSize), 0);
}

void TDbgIORegistersMapForm::MarkLastWritten() {
    // SRAM's LastWritten is an absolute address, so subtracting PortsOrg turns it into an index
    // into the register block.
    Map.LastWritten = InRange(Chip().SRAM.LastWritten - Chip().IORegisters.PortsOrg);
}

} // namespace zk
