#include "ItemTree.h"

#include <algorithm>
#include <cctype>

namespace zk::dokrano {

namespace {

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

void CopyInto(const TDocumentItem& source, std::vector<TDocumentItem>& target) {
    if (IsBlank(source.Title) && source.Body.empty()) {
        for (const TDocumentItem& child : source.Children) CopyInto(child, target);
        return;
    }
    TDocumentItem copy;
    copy.Title = source.Title;
    copy.Body = source.Body;
    copy.TitleRTF = source.TitleRTF;
    copy.CheckBoxKind = source.CheckBoxKind;
    copy.Checked = source.Checked;
    for (const TDocumentItem& child : source.Children) CopyInto(child, copy.Children);
    target.push_back(std::move(copy));
}

} // namespace

bool IsValidDropTarget(const std::vector<size_t>& levels, std::optional<size_t> target, size_t dragged) {
    if (!target || *target == dragged || *target >= levels.size() || dragged >= levels.size()) return false;
    if (*target < dragged) return true;
    for (size_t i = dragged + 1; i <= *target; ++i)
        if (levels[i] <= levels[dragged]) return true;
    return false;
}

std::vector<TDocumentItem> CopyItemTree(const TDocumentItem& source) {
    std::vector<TDocumentItem> copies;
    CopyInto(source, copies);
    return copies;
}

} // namespace zk::dokrano
