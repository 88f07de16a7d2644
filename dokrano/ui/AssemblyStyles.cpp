#include "AssemblyStyles.h"

namespace zk::dokrano {

namespace {

const QString Times = QStringLiteral("Times New Roman");

} // namespace

QTextCharFormat AssemblyTextStyle(TAssemblyStyle style) {
    struct TStyle {
        qreal points;
        bool bold;
    };
    // Sizes not given to a style are 10 points.
    TStyle shape{10, true};
    switch (style) {
    case HeaderStyle1: shape = {24, true}; break;
    case HeaderStyle2: shape = {18, true}; break;
    case HeaderStyle3: shape = {13, true}; break;
    case HeaderStyle4: shape = {10, true}; break;
    case SmallHeaderStyle: shape = {12, false}; break;
    }
    QTextCharFormat format;
    format.setFontFamilies({Times});
    format.setFontPointSize(shape.points);
    format.setFontWeight(shape.bold ? QFont::Bold : QFont::Normal);
    format.setForeground(QColor(Qt::black));
    return format;
}

TAssemblyStyle HeadingStyle(size_t level) {
    switch (level) {
    case 0: return HeaderStyle1;
    case 1: return HeaderStyle2;
    case 2: return HeaderStyle3;
    case 3: return HeaderStyle4;
    default: return SmallHeaderStyle;
    }
}

QFont NormalTextFont() {
    QFont font(Times);
    font.setPointSize(12);
    return font;
}

} // namespace zk::dokrano
