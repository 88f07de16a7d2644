#include "PageView.h"

#include "DB.h"
#include "Obj.h"

#include <algorithm>

namespace zk {

TAlgorithmView::TAlgorithmView(TDB& db, TWPage& page) : db_(db), page_(page) {}

void TAlgorithmView::Paint(ICanvas& canvas) {
    const TPg* page = db_.CurrentPage();
    if (!page) {
        page_.HighestRow = 0;
        return;
    }
    const TCellGeometry cells{page_.CellWidth, page_.CellHeight, page->Algorithm.ScrollColumn,
                              page->Algorithm.ScrollRow};
    page_.HighestRow = PaintPage(canvas, cells);
}

int TAlgorithmView::PaintPage(ICanvas& canvas, const TCellGeometry& cells) {
    const TPg* page = db_.CurrentPage();
    if (!page || page->Algorithm.Size() == 0) return 0;
    TWObj painter(canvas, cells, page_.Colors, SetterCaption);
    TPObj record(db_.CurrentPageVar());
    record.Decode();
    int highest = 0;
    do {
        // Every record counts, drawn or not: the scroll range depends on it.
        highest = std::max(highest, record.MaxRow());
        painter.Color = record.Flags() & ObjFlag::Disabled ? page_.Colors.Disabled : page_.Colors.Algorithm;
        painter.Marks = 0;
        if (!RecordHook || !RecordHook(record, painter)) painter.Draw(record);
    } while (record.NextObject());
    return highest;
}

} // namespace zk
