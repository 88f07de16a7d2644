#include "dokrano/ItemTree.h"

#include <gtest/gtest.h>

namespace zk::dokrano {
namespace {

// 0 A(1) 1 A.1(2) 2 A.1.1(3) 3 A.2(2) 4 B(1) 5 B.1(2)
const std::vector<size_t> Levels = {1, 2, 3, 2, 1, 2};

TEST(IsValidDropTargetTest, RefusesItselfItsSubtreeAndNothing) {
    struct TCase {
        std::optional<size_t> target;
        size_t dragged;
        bool valid;
    };
    const TCase cases[] = {
        {std::nullopt, 1, false}, // empty space
        {1, 1, false},            // onto itself
        {2, 1, false},            // onto its own child
        {1, 0, false},            // deep inside the dragged subtree
        {3, 0, false},
        {0, 1, true},             // onto its parent, which comes before
        {3, 1, true},             // onto the next sibling
        {4, 0, true},             // onto the next top-level item
        {5, 3, true},             // below, in another branch
        {0, 5, true},             // above
        {9, 0, false},            // no such item
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsValidDropTarget(Levels, c.target, c.dragged), c.valid)
            << "target " << (c.target ? int(*c.target) : -1) << " dragged " << c.dragged;
}

TDocumentItem Item(const std::string& title, const std::string& body, std::vector<TDocumentItem> children = {}) {
    TDocumentItem item;
    item.Title = title;
    item.Body = body;
    item.Children = std::move(children);
    return item;
}

TEST(CopyItemTreeTest, CopiesFieldsButNotGreyOrExpansion) {
    TDocumentItem source = Item("A", "{\\rtf1 a}", {Item("A.1", "")});
    source.TitleRTF = "{\\rtf1 1. A}";
    source.CheckBoxKind = 2;
    source.Checked = true;
    source.Grayed = true;
    source.Expanded = 1;
    source.NodeValue = 7;
    const auto copies = CopyItemTree(source);
    ASSERT_EQ(copies.size(), 1u);
    const TDocumentItem& copy = copies[0];
    EXPECT_EQ(copy.Title, "A");
    EXPECT_EQ(copy.Body, source.Body);
    EXPECT_EQ(copy.TitleRTF, source.TitleRTF);
    EXPECT_EQ(copy.CheckBoxKind, 2);
    EXPECT_TRUE(copy.Checked);
    EXPECT_FALSE(copy.Grayed);
    EXPECT_EQ(copy.Expanded, 0);
    EXPECT_EQ(copy.NodeValue, 0);
    ASSERT_EQ(copy.Children.size(), 1u);
    EXPECT_EQ(copy.Children[0].Title, "A.1");
}

TEST(CopyItemTreeTest, BlankTitleDropsOnlyAnEmptyItem) {
    // A blank, empty item gives way to its children; a blank item with a body stays.
    const TDocumentItem source = Item("A", "", {Item("  ", "", {Item("x", ""), Item("y", "")}), Item(" ", "{\\rtf1 kept}", {Item("z", "")})});
    const auto copies = CopyItemTree(source);
    ASSERT_EQ(copies.size(), 1u);
    const auto& children = copies[0].Children;
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].Title, "x");
    EXPECT_EQ(children[1].Title, "y");
    EXPECT_EQ(children[2].Body, "{\\rtf1 kept}");
    ASSERT_EQ(children[2].Children.size(), 1u);
    EXPECT_EQ(children[2].Children[0].Title, "z");

    const auto top = CopyItemTree(Item("", "", {Item("p", ""), Item("q", "")}));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].Title, "q");
}

} // namespace
} // namespace zk::dokrano
