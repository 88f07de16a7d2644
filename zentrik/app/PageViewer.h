#pragma once
#include "zentrik/workspace/PageView.h"
#include "zentrik/workspace/Views.h"
#include "zentrik/workspace/WPage.h"

#include <functional>

class QWidget;

namespace zk {

class TDB;

// Shows and prints the current page until the algorithm editor takes the view over: it draws
// the page and edits nothing.
class TPageViewer final : public IAlgorithmView {
public:
    // Page holds the view's geometry and colours.
    TPageViewer(TDB& db, TWPage& page, QWidget& paintBox);

    // The paint box's new size.
    void SetSize(int width, int height);
    // Called after each painting with the page's highest row, for the scroll range.
    std::function<void(int highestRow)> Painted;

    void Paint() override;
    void Refresh() override { Paint(); }
    void Show() override { Paint(); }
    void TakePage() override { Paint(); }
    void PaintOn(ICanvas& canvas) override;
    IPrintableView* Printable() override { return &view_; }

private:
    TWPage& page_;
    TAlgorithmView view_;
    QWidget& paintBox_;
};

} // namespace zk
