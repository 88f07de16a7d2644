#pragma once
#include "Print.h"
#include "WObj.h"
#include "WPage.h"

#include <functional>

namespace zk {

class TDB;
class TPObj;

// The algorithm view: the walk over every record of the current page.
class TAlgorithmView final : public IPrintableView {
public:
    // Called for every record with the painter's colour (disabled or algorithm) and marks (0)
    // set for it; it may change them, or draw the record itself and answer true.
    using TRecordHook = std::function<bool(const TPObj& record, TWObj& painter)>;

    TAlgorithmView(TDB& db, TWPage& page);

    TRecordHook RecordHook;
    // Titles of setter blocks by their setter page.
    TSetterCaption SetterCaption = [](uint16_t) { return std::string(); };

    // Paints the current page as the window shows it (screen cells, the page's scroll
    // origin) and keeps its highest row in the page view.
    void Paint(ICanvas& canvas);
    int PaintPage(ICanvas& canvas, const TCellGeometry& cells) override;

private:
    TDB& db_;
    TWPage& page_;
};

} // namespace zk
