#pragma once
#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace zk::test {

// The texts of the shown buttons of Window that are narrower than they need for their text,
// icon and frame.
inline QStringList CutButtons(const QWidget& window) {
    QStringList cut;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->width() < button->sizeHint().width()) cut << button->text();
    return cut;
}

} // namespace zk::test
