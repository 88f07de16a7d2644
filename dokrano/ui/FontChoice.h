#pragma once
#include <QFont>

namespace zk::dokrano {

// The font the font dialog opens on for Current: the installed family that draws it (Current's
// own where it is installed) and that family's style of Current's weight and slant, so that the
// dialog shows what the text looks like.
QFont DialogFont(const QFont& current);

// What the user made of Current in the font dialog: Current with each of family, style, size,
// underline and strike-out that differs between the font the dialog opened on and the one it was
// left on, and only those marked as set (QFont::resolveMask). OK without a change gives Current
// back, also where its family is not installed.
QFont ChosenFont(const QFont& current, const QFont& opened, const QFont& chosen);

} // namespace zk::dokrano
