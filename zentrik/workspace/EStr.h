#pragma once

#include <cstddef>
#include <string>

namespace zk {

class ICanvas;

// Copied characters, shared by every line editor of the program (the algorithm editor's
// and the data table's), so text moves between objects and cells.
struct TLineClipboard {
    std::string Text;
    bool Filled = false;
};

// The in-place line editor: edits one bound string with a caret, a character selection
// and the shared line clipboard. Positions are 1-based; the caret stands before the
// character it names (1 .. length + 1). The owner pushes undo steps, marks the document
// changed and draws; the editor only edits (and beeps at a refusal).
class TEStr {
public:
    static constexpr int kMaxLength = 250;
    static constexpr char kPlusMinus = '\xB1';

    explicit TEStr(TLineClipboard& clipboard);
    TEStr(const TEStr&) = delete;
    TEStr& operator=(const TEStr&) = delete;

    // The string edited from now on; it must outlive the binding. Unbind returns to the
    // editor's own scratch string.
    void Bind(std::string& text);
    void Unbind();
    bool IsBound() const { return text_ != &scratch_; }
    const std::string& Text() const { return *text_; }

    // Starts an edit of the bound string: with ReplaceFirst the next typed character
    // replaces the whole string and the caret goes to 1; else the caret is kept but not
    // beyond the end. No selection, no scroll, nothing changed.
    void Setup(bool replaceFirst, char kind, bool boxed);
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }
    bool ReplaceFirst() const { return replaceFirst_; }
    char Kind() const { return kind_; }
    // True once the bound string was edited since Setup.
    bool Changed() const { return changed_; }

    int Caret() const { return caret_; }
    // Clamped into 1 .. length + 1.
    void SetCaret(int caret);
    bool HasSelection() const { return selFirst_ >= 0; }
    int SelectionFirst() const { return selFirst_; }
    int SelectionLast() const { return selLast_; }
    void ClearSelection() { selFirst_ = selLast_ = -1; }

    // Types one character; false when refused (codes below 32, unbound or disabled, or
    // no room). What the key removed before a refusal stays removed.
    bool KeyPress(char c);
    // Inserts Text at the caret; beeps and changes nothing when the line would grow past
    // the limit.
    bool InsertText(const std::string& text);
    bool DeleteAt();
    bool DeleteBefore();
    bool DeleteSelection();

    bool CaretLeft();
    bool CaretRight();
    bool Left();
    bool Right();
    void Home();
    void End();
    void SelectLeft();
    void SelectRight();
    void SelectHome();
    void SelectEnd();

    // False when nothing is selected.
    bool Copy();
    bool Cut();
    // True when the clipboard holds text that fits at the caret (over the selection).
    bool CanPaste() const;
    // Replaces the selection by the clipboard text; beeps when it does not fit.
    bool Paste();
    TLineClipboard& Clipboard() { return clipboard_; }
    const TLineClipboard& Clipboard() const { return clipboard_; }

    // Length + 1 when all blank, 1 when empty.
    int FirstNonBlank() const;
    // 0 when there is no non-blank character.
    int LastNonBlank() const;

    // --- geometry -----------------------------------------------------------------------
    // The edit point on the page grid and which side of it the text goes (-1, 0, 1).
    int Column = 0;
    int Row = 0;
    int Side = 1;
    // The pixel box of a boxed edit and the pixels scrolled inside it.
    int BoxLeft = 0;
    int BoxWidth = 0;
    bool Boxed() const { return boxed_; }
    int Scroll() const { return scroll_; }
    // Widths come from the canvas, with the edit's font set.
    int TextX(ICanvas& canvas, int cellWidth, int leftColumn) const;
    int CaretX(ICanvas& canvas, int cellWidth, int leftColumn) const;
    // Boxed: scrolls so that the caret stays inside the box.
    void KeepCaretInBox(ICanvas& canvas, int cellWidth);

private:
    int Length() const { return static_cast<int>(text_->size()); }
    // The selected characters as a 0-based start and a count, kept inside the string.
    struct TSpan {
        size_t At;
        size_t Count;
    };
    TSpan Selected() const;
    // The bound string with the selection replaced by Text, or nothing when too long.
    bool Replaced(const std::string& text, std::string& result, int& caret) const;

    TLineClipboard& clipboard_;
    std::string scratch_;
    std::string* text_ = &scratch_;
    int caret_ = 1;
    bool enabled_ = true;
    int selFirst_ = -1;
    int selLast_ = -1;
    bool replaceFirst_ = false;
    bool changed_ = false;
    char kind_ = 0;
    bool boxed_ = false;
    int scroll_ = 0;
};

} // namespace zk
