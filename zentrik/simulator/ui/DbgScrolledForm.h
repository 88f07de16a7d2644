#pragma once
#include "CustomDbgForm.h"

#include <QKeyCombination>

#include <utility>
#include <vector>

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
    // Sets the pop-up menu's items from the window's state: before the menu opens, and
    // before a key of one of its items acts.
    virtual void BeforePopup() {}
    // Key acts as Item of the pop-up menu, as the menu would offer it at that moment;
    // Shown puts the key beside the item.
    void AddPopupKey(QAction* item, QKeyCombination key, bool shown);
    void keyPressEvent(QKeyEvent* event) override;

    void UpdateScrollBar();
    void Redraw();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TCustomScreen screen_;

private:
    std::vector<std::pair<QKeyCombination, QAction*>> popupKeys_;
};

} // namespace zk
