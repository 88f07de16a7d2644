#include "EStr.h"

#include "Canvas.h"
#include "MessageContext.h"

#include <algorithm>

namespace zk {

namespace {

// Inserts Text into Base before position At (1-based) and keeps the result within the
// limit: blanks past it are dropped, anything else refuses. Padded lines thus take text
// as long as their content fits.
bool Splice(std::string base, int at, const std::string& text, std::string& result) {
    base.insert(static_cast<size_t>(at - 1), text);
    const size_t content = base.find_last_not_of(' ') + 1;  // npos + 1 == 0
    if (content > static_cast<size_t>(TEStr::kMaxLength)) return false;
    if (base.size() > static_cast<size_t>(TEStr::kMaxLength)) base.resize(TEStr::kMaxLength);
    result = std::move(base);
    return true;
}

} // namespace

TEStr::TEStr(TLineClipboard& clipboard) : clipboard_(clipboard) {}

void TEStr::Bind(std::string& text) {
    text_ = &text;
    ClearSelection();
    SetCaret(caret_);
}

void TEStr::Unbind() { Bind(scratch_); }

void TEStr::Setup(bool replaceFirst, char kind, bool boxed) {
    changed_ = false;
    replaceFirst_ = replaceFirst;
    kind_ = kind;
    boxed_ = boxed;
    scroll_ = 0;
    ClearSelection();
    SetCaret(replaceFirst ? 1 : caret_);
}

void TEStr::SetCaret(int caret) { caret_ = std::clamp(caret, 1, Length() + 1); }

// ---------------------------------------------------------------- typing

bool TEStr::KeyPress(char c) {
    if (!IsBound() || !enabled_ || static_cast<unsigned char>(c) < ' ') return false;
    if (HasSelection()) DeleteSelection();
    if (replaceFirst_) {
        text_->clear();
        caret_ = 1;
        replaceFirst_ = false;
        changed_ = true;
    }
    // Room is made from trailing blanks only; a string longer than the limit (read from
    // a file) takes nothing either.
    for (int length : {kMaxLength, kMaxLength - 1}) {
        if (Length() != length) continue;
        if (text_->back() != ' ') return false;
        text_->pop_back();
        changed_ = true;
    }
    if (Length() > kMaxLength - 2) return false;
    SetCaret(caret_);
    const auto at = static_cast<size_t>(caret_ - 1);
    if (c == '-' && caret_ > 1 && (*text_)[at - 1] == '+') {
        (*text_)[at - 1] = kPlusMinus;
    } else if (c == '`') {
        text_->insert(at, "->");
        caret_ += 2;
    } else {
        text_->insert(at, 1, c);
        ++caret_;
    }
    changed_ = true;
    return true;
}

bool TEStr::InsertText(const std::string& text) {
    if (!IsBound() || !enabled_) return false;
    if (replaceFirst_) {
        text_->clear();
        caret_ = 1;
    }
    SetCaret(caret_);
    std::string result;
    if (!Splice(*text_, caret_, text, result)) {
        Beep();
        return false;
    }
    *text_ = std::move(result);
    ClearSelection();
    SetCaret(caret_ + static_cast<int>(text.size()));
    replaceFirst_ = false;
    changed_ = true;
    return true;
}

// ---------------------------------------------------------------- deleting

bool TEStr::DeleteAt() {
    if (!IsBound() || !enabled_) return false;
    if (HasSelection()) return DeleteSelection();
    SetCaret(caret_);
    if (caret_ > Length()) return false;
    text_->erase(static_cast<size_t>(caret_ - 1), 1);
    changed_ = true;
    return true;
}

bool TEStr::DeleteBefore() {
    if (!IsBound() || !enabled_) return false;
    replaceFirst_ = false;
    if (HasSelection()) return DeleteSelection();
    SetCaret(caret_);
    if (caret_ <= 1) return false;
    text_->erase(static_cast<size_t>(caret_ - 2), 1);
    --caret_;
    changed_ = true;
    return true;
}

bool TEStr::DeleteSelection() {
    if (!IsBound() || !HasSelection()) return false;
    const TSpan span = Selected();
    ClearSelection();
    text_->erase(span.At, span.Count);
    SetCaret(static_cast<int>(span.At) + 1);
    changed_ = true;
    return true;
}

// ---------------------------------------------------------------- caret and selection

TEStr::TSpan TEStr::Selected() const {
    const int first = std::clamp(selFirst_, 1, Length() + 1);
    const int last = std::min(selLast_, Length());
    return {static_cast<size_t>(first - 1), static_cast<size_t>(std::max(last - first + 1, 0))};
}

bool TEStr::CaretLeft() {
    if (caret_ <= 1) return false;
    SetCaret(caret_ - 1);
    return true;
}

bool TEStr::CaretRight() {
    if (caret_ > Length()) return false;
    SetCaret(caret_ + 1);
    return true;
}

bool TEStr::Left() {
    ClearSelection();
    return CaretLeft();
}

bool TEStr::Right() {
    ClearSelection();
    return CaretRight();
}

// A selection always ends at the caret, so jumps drop it as the arrows do.
void TEStr::Home() {
    ClearSelection();
    SetCaret(1);
}

void TEStr::End() {
    ClearSelection();
    SetCaret(LastNonBlank() + 1);
}

void TEStr::SelectLeft() {
    const int from = caret_;
    if (!CaretLeft()) return;
    if (!HasSelection())
        selFirst_ = selLast_ = caret_;
    else if (from == selLast_ + 1)
        selLast_ = caret_ - 1;
    else
        selFirst_ = caret_;
    if (selFirst_ > selLast_) ClearSelection();
}

void TEStr::SelectRight() {
    const int from = caret_;
    if (!CaretRight()) return;
    if (!HasSelection())
        selFirst_ = selLast_ = from;
    else if (from == selFirst_)
        selFirst_ = caret_;
    else
        selLast_ = from;
    if (selFirst_ > selLast_) ClearSelection();
}

void TEStr::SelectHome() {
    while (caret_ > 1) SelectLeft();
}

void TEStr::SelectEnd() {
    while (caret_ <= LastNonBlank()) SelectRight();
}

// ---------------------------------------------------------------- clipboard

bool TEStr::Copy() {
    if (!HasSelection()) return false;
    const TSpan span = Selected();
    clipboard_.Text = text_->substr(span.At, span.Count);
    clipboard_.Filled = true;
    return true;
}

bool TEStr::Cut() {
    if (!IsBound() || !enabled_ || !Copy()) return false;
    return DeleteSelection();
}

bool TEStr::Replaced(const std::string& text, std::string& result, int& caret) const {
    std::string base = *text_;
    caret = std::clamp(caret_, 1, Length() + 1);
    if (HasSelection()) {
        const TSpan span = Selected();
        base.erase(span.At, span.Count);
        caret = static_cast<int>(span.At) + 1;
    }
    return Splice(std::move(base), caret, text, result);
}

bool TEStr::CanPaste() const {
    std::string result;
    int caret = 1;
    return IsBound() && enabled_ && clipboard_.Filled && Replaced(clipboard_.Text, result, caret);
}

// The paste ends a pending replace-first: the next key must not wipe the pasted text.
bool TEStr::Paste() {
    if (!IsBound() || !enabled_ || !clipboard_.Filled) return false;
    std::string result;
    int caret = 1;
    if (!Replaced(clipboard_.Text, result, caret)) {
        Beep();
        return false;
    }
    *text_ = std::move(result);
    ClearSelection();
    SetCaret(caret + static_cast<int>(clipboard_.Text.size()));
    replaceFirst_ = false;
    changed_ = true;
    return true;
}

// ---------------------------------------------------------------- positions and geometry

int TEStr::FirstNonBlank() const {
    if (text_->empty()) return 1;
    const size_t at = text_->find_first_not_of(' ');
    return at == std::string::npos ? Length() + 1 : static_cast<int>(at) + 1;
}

int TEStr::LastNonBlank() const {
    const size_t at = text_->find_last_not_of(' ');
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

int TEStr::TextX(ICanvas& canvas, int cellWidth, int leftColumn) const {
    if (boxed_) return BoxLeft - scroll_ + cellWidth / 4;
    return (Column - leftColumn) * cellWidth + (Side - 1) * canvas.TextWidth(*text_) / 2 + (cellWidth / 4) * Side;
}

int TEStr::CaretX(ICanvas& canvas, int cellWidth, int leftColumn) const {
    const auto before = static_cast<size_t>(std::clamp(caret_ - 1, 0, Length()));
    return TextX(canvas, cellWidth, leftColumn) + canvas.TextWidth(text_->substr(0, before));
}

void TEStr::KeepCaretInBox(ICanvas& canvas, int cellWidth) {
    if (!boxed_) return;
    const int x = CaretX(canvas, cellWidth, 0);
    const int right = BoxLeft + BoxWidth;
    if (x > right)
        scroll_ += x - right;
    else if (scroll_ > 0 && x < BoxLeft)
        scroll_ -= BoxLeft + BoxWidth / 2 - x;
    else if (scroll_ > 0 && x < BoxLeft + BoxWidth / 2)
        scroll_ -= x - BoxLeft;
    scroll_ = std::max(scroll_, 0);
}

} // namespace zk
