#include "Strs.h"

namespace zk {

void TStrList::Add(const std::string& name) {
    Items.push_back(name);
    Cursor = Count() - 1;
}

void TStrList::Clear() {
    Items.clear();
    Cursor = -1;
}

bool TStrList::SelectLast() {
    Cursor = Count() - 1;
    return Count() > 0;
}

std::string TStrList::CurrentPath() const {
    if (Cursor < 0) return {};
    return Base + '/' + Items[static_cast<size_t>(Cursor)];
}

TStringLists::TStringLists() { Grow(); }

void TStringLists::Grow() {
    Limit += kGrowth;
    while (static_cast<int>(Levels.size()) < Limit) Levels.push_back(std::make_unique<TStrList>());
}

void TStringLists::Push(const std::string& base) {
    --Top().Cursor;
    if (Depth + 1 >= Limit) Grow();
    ++Depth;
    Top().Clear();
    Top().Base = base;
}

bool TStringLists::Pop() {
    if (Depth == 0) return false;
    --Depth;
    return true;
}

} // namespace zk
