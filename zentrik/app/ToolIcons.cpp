#include "ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace zk {

namespace {

constexpr int kSize = 24;

void Floppy(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(20, 40, 110), 1.2));
    p.setBrush(QColor(60, 90, 180));
    p.drawRect(r);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + 1, r.width() * 0.6, r.height() * 0.4));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(r.left() + r.width() * 0.3, r.bottom() - r.height() * 0.35, r.width() * 0.4, r.height() * 0.35));
}

void Chip(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    for (int i = 0; i < 4; ++i) {
        const double x = r.left() + 2 + i * (r.width() - 4) / 3.0;
        p.drawLine(QPointF(x, r.top() - 3), QPointF(x, r.bottom() + 3));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(r);
}

void Triangle(QPainter& p, QRectF r, QColor color) {
    p.setPen(QPen(color.darker(150), 1));
    p.setBrush(color);
    p.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()}));
}

void Arrow(QPainter& p, QPointF from, QPointF to, QColor color) {
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 5 + n * 4);
    p.drawLine(to, to - d * 5 - n * 4);
}

void Letter(QPainter& p, const QString& text, QColor color) {
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

void Draw(QPainter& p, TComponent button) {
    using C = TComponent;
    const QColor ink(0, 0, 0);
    switch (button) {
    case C::OpenToolButton:
        p.setPen(QPen(QColor(150, 110, 0), 1.2));
        p.setBrush(QColor(240, 200, 60));
        p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(9, 6), QPointF(11, 8), QPointF(21, 8),
                                 QPointF(21, 19), QPointF(2, 19)}));
        break;
    case C::SaveToolButton: Floppy(p, QRectF(4, 4, 16, 16)); break;
    case C::SaveAllToolButton:
        Floppy(p, QRectF(2, 2, 13, 13));
        Floppy(p, QRectF(9, 9, 13, 13));
        break;
    case C::ToggleAlgorithmDataToolButton:
    case C::ToggleAlgorithmDataDebugToolButton:
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 3, 12, 12));
        p.drawLine(QPointF(2, 7), QPointF(14, 7));
        p.drawLine(QPointF(2, 11), QPointF(14, 11));
        p.drawLine(QPointF(8, 3), QPointF(8, 15));
        Arrow(p, QPointF(10, 20), QPointF(21, 20), QColor(0, 120, 0));
        Arrow(p, QPointF(21, 10), QPointF(17, 16), QColor(0, 120, 0));
        break;
    case C::TextObjToolButton: Letter(p, QStringLiteral("T"), QColor(0, 0, 140)); break;
    case C::VertexObjToolButton:
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(12, 12), QPointF(12, 22));
        p.setBrush(ink);
        p.drawEllipse(QPointF(12, 7), 3, 3);
        break;
    case C::FieldObjToolButton:
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 7, 18, 10));
        break;
    case C::LabelObjToolButton:
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(7, 2), QPointF(7, 22));
        p.setBrush(QColor(200, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(19, 7), QPointF(8, 11)}));
        break;
    case C::ConditionObjToolButton:
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(18, 6), QPointF(22, 12), QPointF(18, 18),
                                 QPointF(6, 18), QPointF(2, 12)}));
        break;
    case C::JmpVectorObjToolButton:
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(5, 3), QPointF(5, 12));
        Arrow(p, QPointF(5, 12), QPointF(20, 12), ink);
        break;
    case C::SetterObjToolButton:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128));
        p.drawRect(QRectF(5, 8, 17, 11));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(3, 6, 17, 11));
        break;
    case C::UndoToolButton: {
        p.setPen(QPen(QColor(0, 0, 150), 2));
        QPainterPath path(QPointF(19, 18));
        path.cubicTo(QPointF(21, 6), QPointF(8, 4), QPointF(6, 11));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        Arrow(p, QPointF(7, 6), QPointF(6, 12), QColor(0, 0, 150));
        break;
    }
    case C::CompileToolButton:
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 2, 12, 16));
        Letter(p, QStringLiteral("01"), QColor(0, 110, 0));
        break;
    case C::RunWithSimulatorToolButton:
    case C::RunDebugToolButton: Triangle(p, QRectF(6, 4, 13, 16), QColor(0, 170, 0)); break;
    case C::RunWithChipToolButton: Chip(p, QRectF(6, 7, 12, 10)); break;
    case C::RunWithMonitorChipToolButton:
        Chip(p, QRectF(2, 8, 10, 9));
        Triangle(p, QRectF(14, 6, 8, 12), QColor(0, 170, 0));
        break;
    case C::ResetDebugToolButton:
        p.setPen(QPen(QColor(0, 0, 150), 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 300 * 16);
        Arrow(p, QPointF(8, 4), QPointF(13, 5), QColor(0, 0, 150));
        break;
    case C::StopDebugToolButton:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case C::TraceIntoDebugToolButton:
        Arrow(p, QPointF(4, 6), QPointF(4, 18), QColor(0, 0, 150));
        Arrow(p, QPointF(4, 12), QPointF(19, 12), QColor(0, 0, 150));
        break;
    case C::TraceOverDebugToolButton:
        p.setPen(QPen(QColor(0, 0, 150), 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4, 4, 16, 14), 0, 180 * 16);
        Arrow(p, QPointF(20, 9), QPointF(20, 19), QColor(0, 0, 150));
        break;
    case C::TraceOutDebugToolButton:
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(4, 4), QPointF(4, 20));
        Arrow(p, QPointF(8, 18), QPointF(20, 6), QColor(0, 0, 150));
        break;
    case C::CloseDebugToolButton:
        p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    default: break;
    }
}

} // namespace

QIcon ToolIcon(TComponent button) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, button);
    painter.end();
    return QIcon(pixmap);
}

} // namespace zk
