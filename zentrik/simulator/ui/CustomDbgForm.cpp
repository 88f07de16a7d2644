#include "CustomDbgForm.h"

#include "zentrik/widgets/ListLabel.h"
#include "zentrik/simulator/Debug.h"
#include "zentrik/workspace/Placement.h"
#include "zentrik/workspace/ui/QtText.h"
#include "zentrik/workspace/ui/WindowFrame.h"
#include "common/IniFile.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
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

// The client's place, as the window system reports it whether the window is shown or not:
// the frame's is not known for a hidden window, and a place saved as one and restored as
// the other moves the window by its title bar at every start. A window that never had a
// place writes none, so that it finds its first place when it first shows.
void TCustomDbgForm::SaveToIni(TIniFile& ini) {
    ini.EraseSection(Section);
    if (Placed()) {
        ini.WriteInteger(Section, "Left", geometry().x());
        ini.WriteInteger(Section, "Top", geometry().y());
    }
    if (Resizable) {
        ini.WriteInteger(Section, "Width", width());
        ini.WriteInteger(Section, "Height", height());
    }
    ini.WriteBool(Section, "Showed", Showed);
    ini.WriteBool(Section, "WindowMinimized", isMinimized());
}

// The stored numbers are brought onto the desktop before the window takes them: Qt's
// rectangle arithmetic must never see a place near the ends of an int.
void TCustomDbgForm::LoadFromIni(const TIniFile& ini) {
    const QRect client = geometry();
    TPlacement place{ini.ReadInteger(Section, "Left", client.x()), ini.ReadInteger(Section, "Top", client.y()),
                     client.width(), client.height()};
    if (Resizable) {
        place.Width = ini.ReadInteger(Section, "Width", client.width());
        place.Height = ini.ReadInteger(Section, "Height", client.height());
    }
    place = KeepReachable(place, ToPlacement(QGuiApplication::primaryScreen()->availableVirtualGeometry()), Reach());
    if (ini.ValueExists(Section, "Left") || ini.ValueExists(Section, "Top")) {
        setGeometry(place.Left, place.Top, place.Width, place.Height);
        placed_ = true;
    } else if (Resizable) {
        resize(place.Width, place.Height);
    }
    SetShowed(ini.ReadBool(Section, "Showed", Showed));
    setWindowState(ini.ReadBool(Section, "WindowMinimized", false) ? Qt::WindowMinimized : Qt::WindowNoState);
}

void TCustomDbgForm::setVisible(bool visible) {
    if (visible && !isVisible() && Placed()) KeepOnScreen();
    QWidget::setVisible(visible);
}

// The first place needs the size the window takes for its values; a window that fits its
// content to them may also have grown past the edge.
void TCustomDbgForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateView();
    if (!Placed()) PlaceBesideMainWindow();
    placed_ = true;
    KeepOnScreen();
}

bool TCustomDbgForm::Placed() const { return placed_ || testAttribute(Qt::WA_Moved); }

// The frame around the client: the window's own once the window system framed it; before
// that the main window's, as the window manager gives both the same.
QMargins TCustomDbgForm::FrameMargins() const {
    const TFrameMargins frame = WindowFrame(*this, context_.MainWindow);
    return {frame.Left, frame.Top, frame.Right, frame.Bottom};
}

QRect TCustomDbgForm::FrameGeometry() const { return geometry().marginsAdded(FrameMargins()); }

void TCustomDbgForm::SetFrameGeometry(const TPlacement& frame) {
    const QRect client = QRect(frame.Left, frame.Top, frame.Width, frame.Height).marginsRemoved(FrameMargins());
    if (client != geometry()) setGeometry(client);
}

int TCustomDbgForm::Reach() const { return 4 * RowHeight; }

const QScreen* TCustomDbgForm::ScreenOfWindow() const {
    const QScreen* screen = QGuiApplication::screenAt(FrameGeometry().center());
    if (!screen && context_.MainWindow) screen = context_.MainWindow->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Too wide or too high: half the screen; then back inside its edges. A window off every
// screen comes onto the main window's. The processor window only keeps its title bar on
// the screen.
void TCustomDbgForm::KeepOnScreen() {
    const QScreen* screen = ScreenOfWindow();
    if (!screen) return;
    const TPlacement area = ToPlacement(screen->availableGeometry());
    TPlacement frame = ToPlacement(FrameGeometry());
    if (KeepsOnScreen()) {
        if (width() > area.Width) frame.Width = area.Width / 2;
        if (height() > area.Height) frame.Height = area.Height / 2;
        frame = ClampToArea(frame, area);
    } else {
        frame = KeepReachable(frame, area, Reach());
    }
    SetFrameGeometry(frame);
}

// A window opened for the first time goes into the first free spot over the main window's
// work area, clear of the debug windows already open.
void TCustomDbgForm::PlaceBesideMainWindow() {
    QWidget* main = context_.MainWindow;
    const QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!main || !screen) return;
    const auto* mainWindow = qobject_cast<const QMainWindow*>(main);
    const QWidget* work = mainWindow && mainWindow->centralWidget() ? mainWindow->centralWidget() : main;
    const QRect anchor(work->mapToGlobal(QPoint(0, 0)), work->size());
    std::vector<TPlacement> taken;
    for (const TCustomDbgForm* other : main->findChildren<TCustomDbgForm*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->isVisible()) taken.push_back(ToPlacement(other->FrameGeometry()));
    const QRect frame = FrameGeometry();
    SetFrameGeometry(FreePlace(frame.width(), frame.height(), ToPlacement(anchor), taken,
                               ToPlacement(screen->availableGeometry()), HalfRow));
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
