#pragma once
#include "zentrik/workspace/Print.h"

class QPrinter;

namespace zk {

// Prints the view on Printer (a job the caller has set up), its cells scaled by the
// printer's resolution over ViewDpi, the view's pixels per inch. A PDF file the printer could
// not write whole (a full disk) throws std::runtime_error, as a print that cannot start does.
void PrintView(IPrintableView& view, QPrinter& printer, int viewDpi);

} // namespace zk
