#include "ListForm.h"

#include "LabelStyle.h"
#include "zentrik/workspace/ui/QtText.h"
#include "common/ui/ModalDialog.h"
#include "common/Arithmetic.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zk {

namespace {

constexpr int kMaxHeight = 300;
const QColor kItemColor(0x00, 0x00, 0xFF);
const QColor kSelectedColor(0x80, 0x00, 0x00);

} // namespace

TListForm::TListForm(QWidget* parent) : QDialog(parent, Qt::Popup) {
    ScrollBox = new QScrollArea(this);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(false);
    QPalette white = ScrollBox->palette();
    white.setColor(QPalette::Window, Qt::white);
    ScrollBox->setPalette(white);
    ScrollBox->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);
    setModal(true);
}

void TListForm::SetCount(int count) {
    Items.assign(static_cast<size_t>(std::max(count, 0)), {});
    Bits = 1;
    while ((int64_t{1} << Bits) < count) ++Bits;
}

void TListForm::SetItem(int index, const std::string& text) {
    if (index >= 0 && index < Count()) Items[static_cast<size_t>(index)] = text;
}

QString TListForm::Hint(int index) const {
    return QString::fromStdString(Arithmetic::BinaryText(static_cast<uint8_t>(Bits), 4, static_cast<uint64_t>(index)))
        .trimmed();
}

int TListForm::CellWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('X')); }
int TListForm::CellHeight() const { return fontMetrics().height(); }

bool TListForm::Execute() {
    if (Items.empty()) return false;
    Escaped = false;
    Selected = std::clamp(Selected, 0, Count() - 1);
    auto* box = new QWidget;
    box->setAutoFillBackground(false);
    int y = CellHeight() / 2;
    int width = 0;
    for (int i = 0; i < Count(); ++i) {
        auto* label = new QLabel(FromCore(Items[static_cast<size_t>(i)]).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), box);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setCursor(Qt::PointingHandCursor);
        if (ShowHints) label->setToolTip(Hint(i));
        label->adjustSize();
        label->move(CellWidth() / 2, y);
        label->installEventFilter(this);
        y += label->height() + CellHeight();
        width = std::max(width, label->width());
        SetTextColor(label, i == Selected ? kSelectedColor : kItemColor);
        ItemLabels.push_back(label);
    }
    box->resize(width + CellWidth(), ItemLabels.back()->geometry().bottom() + CellHeight());
    ScrollBox->setWidget(box);
    resize(box->width() + CellWidth() + ScrollBox->verticalScrollBar()->sizeHint().width(),
           std::min(box->height() + ScrollBox->horizontalScrollBar()->sizeHint().height(), kMaxHeight));
    move(QCursor::pos());
    const QPoint mouse = QCursor::pos();
    ExecFromActiveWindow(*this);
    QCursor::setPos(mouse);
    ItemLabels.clear();
    delete ScrollBox->takeWidget();
    Items.clear();
    return !Escaped;
}

void TListForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitAndPlace();
}

// Back into the work area, the mouse on the selected item (best effort: a platform may
// refuse to move the cursor).
void TListForm::FitAndPlace() {
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    QPoint place = pos();
    if (place.x() + width() > area.right() + 1) place.setX(area.right() + 1 - width());
    if (place.y() + height() > area.bottom() + 1) place.setY(area.bottom() + 1 - height());
    move(place);
    QLabel* selected = ItemLabels[static_cast<size_t>(Selected)];
    ScrollBox->ensureWidgetVisible(selected);
    QCursor::setPos(mapToGlobal(QPoint(CellWidth(), 0)) +
                    QPoint(0, selected->mapTo(this, QPoint(0, 0)).y() + CellHeight() / 2));
}

void TListForm::reject() {
    Escaped = true;
    QDialog::reject();
}

void TListForm::Highlight(int index, bool selected) {
    SetTextColor(ItemLabels[static_cast<size_t>(index)], selected ? kSelectedColor : kItemColor);
}

void TListForm::MoveSelection(int step) {
    const int next = Selected + step;
    if (next < 0 || next >= Count()) return;
    Highlight(Selected, false);
    Selected = next;
    Highlight(Selected, true);
    ScrollBox->ensureWidgetVisible(ItemLabels[static_cast<size_t>(Selected)]);
}

void TListForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up: MoveSelection(-1); break;
    case Qt::Key_Down: MoveSelection(1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); break;
    case Qt::Key_Escape: reject(); break;
    default: QDialog::keyPressEvent(event);
    }
}

bool TListForm::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    const auto it = std::find(ItemLabels.begin(), ItemLabels.end(), label);
    if (it == ItemLabels.end()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter: SetUnderline(label, true); break;
    case QEvent::Leave: SetUnderline(label, false); break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Selected = static_cast<int>(it - ItemLabels.begin());
            accept();
            return true;
        }
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk
