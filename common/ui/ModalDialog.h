#pragma once

class QDialog;

namespace zk {

// Shows Dialog modally, then makes the window that was active when it opened the active one
// again: the window system may hand the activation to another window (the main window) as
// the dialog closes, and the keys of the window that opened it would do nothing.
int ExecFromActiveWindow(QDialog& dialog);

} // namespace zk
