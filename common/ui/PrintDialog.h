#pragma once
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace zk {

// Runs the print dialog on Printer; true when the user chose to print. Once the user says to
// print to a file, MayWrite alone decides whether it may be written, the question whether to
// replace it included: false keeps the dialog open, MayWrite having said why. The dialog's own
// check of the file is not run: it opens the file (a FIFO that no program reads would hold the
// window for ever) and makes the file a link that leads nowhere names.
bool ExecPrintDialog(QPrinter& printer, QWidget* parent, const std::function<bool(const QString& file)>& mayWrite);

// The file Printer prints to, a PDF; empty for a printer.
QString PrintFile(const QPrinter& printer);

} // namespace zk
