#include "ClicheTemplates.h"

#include "Chip.h"
#include "zentrik/workspace/Controller.h"
#include "common/CodePage.h"

#include <algorithm>

namespace zk {

namespace {

constexpr int kMargin = 4;
constexpr int kItemGap = 20;
constexpr int kTextIndent = 2;
constexpr TColor kHighlight = 0x800000;  // navy

constexpr int kOperationsTabs = 4;
constexpr int kMacroOperationsTab = 4;
constexpr int kMacroConditionsTab = 5;

constexpr TMnemonicTable kTables[kOperationsTabs] = {TMnemonicTable::Operations, TMnemonicTable::Conditions,
                                                     TMnemonicTable::Skips, TMnemonicTable::InvertedSkips};

std::vector<std::string> FromUtf8(std::initializer_list<const char*> texts) {
    std::vector<std::string> items;
    for (const char* text : texts) items.push_back(CodePage::FromUtf8(text));
    return items;
}

const std::vector<std::string>& FixedItems(int tab) {
    static const std::vector<std::string> macroOperations =
        FromUtf8({"* -> *", "* + *", "* - *", "* & *", "* ! *", "* ^ *", "  *", "* ++", "* --", "- * -", " * >>",
                  "> * >>", "± * >>", "<< *", "<< * <"});
    static const std::vector<std::string> macroConditions =
        FromUtf8({"* = *", "* -= *", "* < *", "* >= *", "* ±< *", "* ±>= *", "R--"});
    static const std::vector<std::string> macroOperands =
        FromUtf8({"R",     "#",     "SRAM Var", "EEPROM Var", "[#]",     "[X]",   "[--X]",   "[X++]",
                  "[Y]",   "[--Y]", "[Y++]",    "[Y+#]",      "[Z]",     "[--Z]", "[Z++]",   "[Z+#]",
                  "EE[#]", "EE[X]", "EE[X++]",  "EE[Y]",      "EE[Y++]", "EE[Z]", "EE[Z++]", "P"});
    return tab == kMacroOperationsTab ? macroOperations : tab == kMacroConditionsTab ? macroConditions : macroOperands;
}

// The static row of a chip row; its display text says whether the window shows it.
bool IsShown(TMnemonicTable table, std::string_view signature) {
    for (const TMnemonicRec& rec : TMnemonics::StaticTable(table))
        if (rec.Signature == signature) return !rec.DisplayText.empty();
    return true;
}

} // namespace

const std::array<std::string, kClicheTabCount>& ClicheTabNames() {
    static const std::array<std::string, kClicheTabCount> names = {
        "Operations",       "Branch conditions",        "Skip conditions",   "Inverted skip conditions",
        "Macro operations", "Macro branch conditions ", "Macrooperands ( * )"};
    return names;
}

std::string ClicheDisplayText(std::string_view signature) {
    std::string shown;
    char previous = 0;
    for (const char c : signature) {
        if (c == '#' && previous == 'R')
            shown += "+(-)";
        else if (c == '#' && (previous == 'W' || previous == 'X' || previous == 'Y' || previous == 'Z'))
            shown += '+';
        shown += c;
        if (c == '.' && (previous == 'R' || previous == 'P')) shown += '#';
        previous = c;
    }
    return shown;
}

std::vector<std::string> ClicheItems(const TChip& chip, int tab) {
    if (tab < 0 || tab >= kClicheTabCount) return {};
    if (tab >= kOperationsTabs) return FixedItems(tab);
    // Unloading a chip clears its name only: its tables stay behind.
    if (chip.GetChipName().empty()) return {};
    std::vector<std::string> items;
    const TMnemonicTable table = kTables[tab];
    for (const TChipMnemonic& row : chip.Mnemonics.Table(table))
        if (IsShown(table, row.Signature)) items.push_back(ClicheDisplayText(row.Signature));
    return items;
}

std::vector<TRect> LayoutTemplates(const std::vector<std::string>& items, int width, int rowHeight,
                                   const std::function<int(const std::string&)>& textWidth) {
    std::vector<TRect> layout;
    layout.reserve(items.size());
    int left = kMargin, top = kMargin;
    for (const std::string& item : items) {
        const int cell = textWidth(item) + kItemGap;
        if (left > kMargin && left + cell > width - kMargin) {
            left = kMargin;
            top += rowHeight;
        }
        layout.push_back({left, top, left + cell, top + rowHeight});
        left += cell;
    }
    return layout;
}

int TemplateAt(const std::vector<TRect>& layout, TPoint point) {
    for (size_t i = 0; i < layout.size(); ++i) {
        const TRect& r = layout[i];
        if (point.X >= r.Left && point.X < r.Right && point.Y >= r.Top && point.Y < r.Bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void TClicheTemplates::SelectTab(int tab) {
    tab_ = tab;
    Select(-1);
}

void TClicheTemplates::Select(int index) {
    const std::vector<std::string> items = Items();
    if (index < 0 || index >= static_cast<int>(items.size())) {
        selectedIndex_ = -1;
        selectedText_.clear();
        return;
    }
    selectedIndex_ = index;
    selectedText_ = items[static_cast<size_t>(index)];
}

std::vector<TRect> TClicheTemplates::Layout(ICanvas& canvas, int width, int rowHeight) const {
    canvas.SetFont(kClicheFontHeight, false);
    return LayoutTemplates(Items(), width, rowHeight, [&canvas](const std::string& text) { return canvas.TextWidth(text); });
}

void TClicheTemplates::Paint(ICanvas& canvas, int width, int rowHeight) const {
    const std::vector<std::string> items = Items();
    const std::vector<TRect> layout = Layout(canvas, width, rowHeight);
    for (size_t i = 0; i < items.size() && i < layout.size(); ++i) {
        const TRect& r = layout[i];
        const bool picked = static_cast<int>(i) == selectedIndex_ && items[i] == selectedText_;
        if (picked) {
            canvas.SetPen(kHighlight, 1, TPenStyle::Solid);
            canvas.SetBrush(kHighlight);
            canvas.Rectangle({r.Left, r.Top, r.Right - kItemGap + 2 * kTextIndent, r.Bottom});
        } else {
            canvas.ClearBrush();
        }
        canvas.SetFontColor(picked ? Colors::White : Colors::Black);
        canvas.TextOut({r.Left + kTextIndent, r.Top}, items[i]);
    }
}

void TClicheTemplates::Click(ICanvas& measure, int width, int rowHeight, TPoint point) {
    Select(TemplateAt(Layout(measure, width, rowHeight), point));
}

void TClicheTemplates::Insert(TController& controller) const {
    if (selectedIndex_ < 0) return;
    if (tab_ < kOperationsTabs)
        controller.EnterText(selectedText_, false);
    else if (tab_ == kMacroOperationsTab || tab_ == kMacroConditionsTab)
        controller.EnterText(selectedText_, true);
}

} // namespace zk
