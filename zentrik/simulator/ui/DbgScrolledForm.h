#pragma once
#include "CustomDbgForm.h"

class QScrollBar;

namespace zk {

// A debug window that paints rows of values into a paint box with a vertical scroll
// bar beside it (hidden when everything fits) and a pop-up menu.
class TDbgScrolledForm : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgScrolledForm(TDbgFormContext& context, const QString& caption);

    QWidget* PaintBox;
    QScrollBar* ScrollBar;
    QMenu* PopupMenu;

    const TCustomScreen& Screen() const { return screen_; }

protected:
    virtual void Paint(ICanvas& canvas) const = 0;
    // The row at the top moved to Row.
    virtual void SetFirstRow(int32_t row) = 0;
    // The scroll bar's range for the paint box's height, 0 when all rows fit.
    virtual int32_t ScrollMax() const = 0;
    virtual int VisibleRows() const = 0;
    // Mouse and wheel events of the paint box; true when taken.
    virtual bool PaintBoxEvent(QEvent*) { return false; }
    // Just before the pop-up menu opens.
    virtual void BeforePopup() {}

    void UpdateScrollBar();
    void Redraw();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TCustomScreen screen_;
};

} // namespace zk
