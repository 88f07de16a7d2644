#include "CustomDbgForm.h"

#include "ListLabel.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/IniFile.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace zk {

TCustomDbgForm::TCustomDbgForm(TDbgFormContext& context, const QString& caption)
    : QWidget(context.MainWindow, Qt::Tool), context_(context) {
    setWindowTitle(caption);
    setFont(QFont(QStringLiteral("Courier New"), 9));
    RowHeight = logicalDpiY() / 6;
    HalfRow = RowHeight / 2;
    QuarterRow = RowHeight / 4;
    LineHeight = logicalDpiY() / 6;
    CharWidth = fontMetrics().horizontalAdvance(QLatin1Char('X'));
    Section = "\\" + ToCore(caption);
    MenuItem = new QAction(caption, this);
    connect(MenuItem, &QAction::triggered, this, [this] {
        show();
        raise();
    });
}

TCustomScreen TCustomDbgForm::PaintScreen() const {
    TCustomScreen screen = TCustomScreen::ForDpi(logicalDpiY());
    screen.FontHeight = 9 * logicalDpiY() / 72;
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(screen.FontHeight);
    const QFontMetrics metrics(font, this);
    screen.TextHeight = metrics.height();
    screen.TextWidth = [metrics](const std::string& text) { return metrics.horizontalAdvance(FromCore(text)); };
    return screen;
}

int TCustomDbgForm::ScaleByPPI(int value) const {
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    return std::max(value * logicalDpiY() / 120, indicator);
}

void TCustomDbgForm::SetPeripheralPresent(bool present) {
    PeripheralPresent = present;
    MenuItem->setVisible(present);
    if (present) return;
    Showed = false;
    hide();
}

void TCustomDbgForm::RestoreShowed() {
    if (Showed) show();
}

void TCustomDbgForm::Close() {
    Showed = isVisible();
    hide();
}

void TCustomDbgForm::SaveToIni(TIniFile& ini) {
    ini.EraseSection(Section);
    ini.WriteInteger(Section, "Left", x());
    ini.WriteInteger(Section, "Top", y());
    if (Resizable) {
        ini.WriteInteger(Section, "Width", width());
        ini.WriteInteger(Section, "Height", height());
    }
    ini.WriteBool(Section, "Showed", Showed);
    ini.WriteBool(Section, "WindowMinimized", isMinimized());
}

void TCustomDbgForm::LoadFromIni(const TIniFile& ini) {
    move(ini.ReadInteger(Section, "Left", x()), ini.ReadInteger(Section, "Top", y()));
    if (Resizable) resize(ini.ReadInteger(Section, "Width", width()), ini.ReadInteger(Section, "Height", height()));
    SetShowed(ini.ReadBool(Section, "Showed", Showed));
    setWindowState(ini.ReadBool(Section, "WindowMinimized", false) ? Qt::WindowMinimized : Qt::WindowNoState);
}

void TCustomDbgForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (KeepsOnScreen()) KeepOnScreen();
    UpdateView();
}

// Too wide or too high: half the screen; then back inside its edges. A window off every
// screen comes onto the main window's.
void TCustomDbgForm::KeepOnScreen() {
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen && context_.MainWindow) screen = context_.MainWindow->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    if (width() > area.width()) resize(area.width() / 2, height());
    if (height() > area.height()) resize(width(), area.height() / 2);
    QPoint place = pos();
    place.setX(std::max(place.x(), area.left()));
    place.setY(std::max(place.y(), area.top()));
    if (place.x() + width() > area.right() + 1) place.setX(area.right() + 1 - width());
    if (place.y() + height() > area.bottom() + 1) place.setY(area.bottom() + 1 - height());
    move(place);
}

void TCustomDbgForm::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (MouseInside) return;
    MouseInside = true;
    MouseEnterClient();
}

void TCustomDbgForm::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!MouseInside) return;
    MouseInside = false;
    MouseLeaveClient();
}

std::vector<QAction*> TCustomDbgForm::AddRadioItems(QMenu* menu, std::initializer_list<const char*> captions,
                                                    std::function<void(int)> apply) {
    std::vector<QAction*> items;
    auto* group = new QActionGroup(this);
    for (const char* caption : captions) {
        QAction* item = menu->addAction(QString::fromUtf8(caption));
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [apply, i = static_cast<int>(items.size())] { apply(i); });
        items.push_back(item);
    }
    return items;
}

QCheckBox* TCustomDbgForm::AddBitBox(QWidget* parent, const QString& caption, std::function<int32_t()> bit) {
    auto* box = new QCheckBox(caption, parent);
    box->adjustSize();
    connect(box, &QCheckBox::clicked, this, [this, bit](bool checked) {
        Chip().SetIOBit(bit(), checked);
        Refresh();
    });
    bitBoxes_.push_back({box, std::move(bit)});
    return box;
}

void TCustomDbgForm::BindBitBoxes() {
    for (const TBitBox& box : bitBoxes_) box.Box->setVisible(box.Bit() >= 0);
}

void TCustomDbgForm::UpdateBitBoxes() {
    for (const TBitBox& box : bitBoxes_) box.Box->setChecked(Chip().GetIOBit(box.Bit()));
}

void TCustomDbgForm::FillList(TListLabel& label, const TValueList& list) {
    label.SetCount(static_cast<int>(list.Texts.size()));
    label.Texts = list.Texts;
    for (size_t i = 0; i < list.Hints.size() && i < label.Comments.size(); ++i) label.Comments[i] = list.Hints[i];
    label.UpdateTexts();
}

TDbgCPU& TCustomDbgForm::CPU() const { return context_.Debug->CPU(); }

TWComponents& TCustomDbgForm::Chip() const { return context_.Debug->CPU().Chip(); }

const TCustomComponents& TCustomDbgForm::Descriptors() const { return context_.Debug->Chip().Components; }

void TCustomDbgForm::Refresh() {
    if (context_.Debug) context_.Debug->Refresh();
}

} // namespace zk
