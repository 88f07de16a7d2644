#include "DocumentItem.h"

#include <stdexcept>

namespace zk::dokrano {

namespace {

template <typename Items>
auto& Walk(Items& top, const TItemPath& path) {
    if (path.empty()) throw std::out_of_range("empty item path");
    Items* level = &top;
    for (size_t i = 0;; ++i) {
        if (path[i] >= level->size()) throw std::out_of_range("no item at this path");
        auto& item = (*level)[path[i]];
        if (i + 1 == path.size()) return item;
        level = &item.Children;
    }
}

size_t CountItems(const std::vector<TDocumentItem>& items) {
    size_t count = items.size();
    for (const TDocumentItem& item : items) count += CountItems(item.Children);
    return count;
}

} // namespace

TDocumentItem& TDocumentTree::Item(const TItemPath& path) { return Walk(items_, path); }

const TDocumentItem& TDocumentTree::Item(const TItemPath& path) const { return Walk(items_, path); }

TDocumentItem& TDocumentTree::Insert(const TItemPath& parent, size_t index, TDocumentItem item) {
    if (parent.size() + SubtreeLevels(item) > MaxItemLevels)
        throw std::length_error("the item tree would be more than 1000 levels deep");
    std::vector<TDocumentItem>& siblings = parent.empty() ? items_ : Item(parent).Children;
    if (index > siblings.size()) throw std::out_of_range("no such place among the items");
    return *siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

size_t TDocumentTree::Count() const { return CountItems(items_); }

size_t SubtreeLevels(const TDocumentItem& item) {
    size_t deepest = 0;
    for (const TDocumentItem& child : item.Children) deepest = std::max(deepest, SubtreeLevels(child));
    return deepest + 1;
}

std::string ItemNumberTitle(const TDocumentTree& tree, const TItemPath& path) {
    return ItemNumberTitle(path, tree.Item(path).Title);
}

std::string ItemNumberTitle(const TItemPath& path, const std::string& title) {
    std::string text;
    for (size_t index : path) text += std::to_string(index + 1) + '.';
    return text + ' ' + title;
}

} // namespace zk::dokrano
