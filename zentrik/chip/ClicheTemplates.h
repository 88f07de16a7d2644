#pragma once
#include "zentrik/workspace/Canvas.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

class TChip;
class TController;

// The tabs of the cliche window: the chip's operations, branch conditions, skip and inverted
// skip conditions, then the fixed macro operations, macro branch conditions and macro operands.
constexpr int kClicheTabCount = 7;
const std::array<std::string, kClicheTabCount>& ClicheTabNames();

// A signature as the window shows it: "+(-)" before a "#" that follows "R", "+" before a "#"
// that follows "W", "X", "Y" or "Z", and "#" after a "." that follows "R" or "P".
std::string ClicheDisplayText(std::string_view signature);

// The items of a tab, Windows-1251: the chip's rows as shown (none while no chip is selected;
// the row the window leaves out is never shown), or a fixed table.
std::vector<std::string> ClicheItems(const TChip& chip, int tab);

// Where the items stand in a box Width wide, in reading order: each as wide as its text and a
// gap, on rows RowHeight high, a row full when the next item would pass the right edge. The
// drawing and the mouse both use it.
std::vector<TRect> LayoutTemplates(const std::vector<std::string>& items, int width, int rowHeight,
                                   const std::function<int(const std::string&)>& textWidth);
// The item at Point, -1 when none.
int TemplateAt(const std::vector<TRect>& layout, TPoint point);

// The items' font ("Courier New") height in pixels.
constexpr int kClicheFontHeight = 14;

// The cliche window's state: the tab, the picked item, its drawing, and what Insert makes of it.
class TClicheTemplates {
public:
    explicit TClicheTemplates(const TChip& chip) : chip_(chip) {}

    int Tab() const { return tab_; }
    int SelectedIndex() const { return selectedIndex_; }
    const std::string& SelectedText() const { return selectedText_; }

    // The current tab's items, read afresh: they follow a chip change.
    std::vector<std::string> Items() const { return ClicheItems(chip_, tab_); }
    // A tab switch drops the picked item.
    void SelectTab(int tab);
    // Picks the item Index of the current tab (-1: none).
    void Select(int index);
    // The items in a box Width wide with rows RowHeight high, measured on Canvas.
    std::vector<TRect> Layout(ICanvas& canvas, int width, int rowHeight) const;
    // Draws the items, the picked one highlighted.
    void Paint(ICanvas& canvas, int width, int rowHeight) const;
    // Picks the item at Point of the layout on Measure (none when Point is on no item).
    void Click(ICanvas& measure, int width, int rowHeight, TPoint point);
    // The picked item goes to the editor: the chip's forms as an operation, the macro forms
    // in macro form; an operand inserts nothing.
    void Insert(TController& controller) const;

private:
    const TChip& chip_;
    int tab_ = 0;
    int selectedIndex_ = -1;
    std::string selectedText_;
};

} // namespace zk
