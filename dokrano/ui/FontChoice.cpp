#include "FontChoice.h"

#include <QFontInfo>

namespace zk::dokrano {

QFont DialogFont(const QFont& current) {
    const QFontInfo drawn(current);
    QFont shown = current;
    shown.setFamily(drawn.family());
    shown.setStyleName(drawn.styleName());
    return shown;
}

QFont ChosenFont(const QFont& current, const QFont& opened, const QFont& chosen) {
    QFont font = current;
    // Only what changes is marked as set: over several fonts, each keeps the rest of its own.
    font.setResolveMask(0);
    if (chosen.family() != opened.family()) font.setFamily(chosen.family());
    // A style is its weight and slant; the style's name stays the dialog's own.
    if (chosen.styleName() != opened.styleName() || chosen.weight() != opened.weight() ||
        chosen.italic() != opened.italic()) {
        font.setWeight(chosen.weight());
        font.setItalic(chosen.italic());
    }
    if (chosen.pointSizeF() != opened.pointSizeF()) font.setPointSizeF(chosen.pointSizeF());
    if (chosen.underline() != opened.underline()) font.setUnderline(chosen.underline());
    if (chosen.strikeOut() != opened.strikeOut()) font.setStrikeOut(chosen.strikeOut());
    return font;
}

} // namespace zk::dokrano
