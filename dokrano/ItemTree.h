#pragma once
#include "DocumentItem.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace zk::dokrano {

// Whether the item at Dragged (an absolute index) may be dropped onto Target; Levels holds
// every item's level in absolute (depth-first) order. No target, the item itself and any
// item inside the dragged subtree are refused.
bool IsValidDropTarget(const std::vector<size_t>& levels, std::optional<size_t> target, size_t dragged);

// What a move puts under its target: a copy of Source with its sub-items. A source whose title
// is blank and whose body is empty is left out, its children taking its place. The copies keep
// title, body, rendered title and check box, and start unchecked-grey and collapsed.
std::vector<TDocumentItem> CopyItemTree(const TDocumentItem& source);

} // namespace zk::dokrano
