#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zk::dokrano {

// One item of a document: a title, an RTF body, the rendered numbered title, and sub-items.
// Texts are the stored 8-bit bytes (Windows-1251 titles, RTF bodies); nothing here re-encodes.
struct TDocumentItem {
    std::string Title;    // stored cut to 255 bytes
    std::string Body;     // RTF
    std::string TitleRTF; // RTF of the numbered title
    int32_t ImageIndex = 0;
    int32_t SelectedIndex = 0;
    int32_t StateIndex = -1;
    int32_t OverlayIndex = -1;
    uint8_t CheckBoxKind = 0; // 0 none, 1 check box, 2 radio button
    bool Checked = false;
    bool Grayed = false;
    uint8_t Expanded = 0; // 1 = expanded; other values are kept as read
    int32_t NodeValue = 0;
    // Bytes of the record no field names, kept so that a file reads and writes back unchanged.
    uint8_t OtherStateBits = 0; // bits 2..7 of the state byte
    std::array<uint8_t, 3> Reserved{};
    std::vector<TDocumentItem> Children;
};

// A position in the tree: the index among siblings at each level, outermost first.
using TItemPath = std::vector<size_t>;

// Deeper trees are refused: every level costs the reader, writer and windows a stack frame.
inline constexpr size_t MaxItemLevels = 1000;

// The tree of one document.
class TDocumentTree {
public:
    std::vector<TDocumentItem>& Items() { return items_; }
    const std::vector<TDocumentItem>& Items() const { return items_; }

    // The item at Path; throws std::out_of_range for a path that names none.
    TDocumentItem& Item(const TItemPath& path);
    const TDocumentItem& Item(const TItemPath& path) const;

    // Inserts Item (with its sub-items) as child Index of the item at Parent (the top level
    // for an empty path), Index being at most the child count. Throws std::length_error when
    // the tree would grow deeper than MaxItemLevels, std::out_of_range for a bad place.
    TDocumentItem& Insert(const TItemPath& parent, size_t index, TDocumentItem item);

    size_t Count() const; // all items, at every level

private:
    std::vector<TDocumentItem> items_;
};

// Levels of Item and its sub-items: 1 for an item without children.
size_t SubtreeLevels(const TDocumentItem& item);

// The outline number and the title: "2.3. " and the title for the third child of the second
// top-level item.
std::string ItemNumberTitle(const TDocumentTree& tree, const TItemPath& path);
// The same for an item at Path with Title.
std::string ItemNumberTitle(const TItemPath& path, const std::string& title);

} // namespace zk::dokrano
