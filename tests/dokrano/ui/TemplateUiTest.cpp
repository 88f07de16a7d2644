// The two built-in templates as the build makes them.
#include "common/CodePage.h"
#include "common/DataDir.h"
#include "dokrano/DkFile.h"
#include "dokrano/ui/ItemTitle.h"
#include "dokrano/ui/RtfDocument.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <functional>

namespace zk::dokrano {
namespace {

void Walk(const TDocumentTree& tree, const std::function<void(const TItemPath&, const TDocumentItem&)>& visit) {
    const std::function<void(const std::vector<TDocumentItem>&, TItemPath)> walk = [&](const auto& items, TItemPath path) {
        for (size_t i = 0; i < items.size(); ++i) {
            path.push_back(i);
            visit(path, items[i]);
            walk(items[i].Children, path);
            path.pop_back();
        }
    };
    walk(tree.Items(), {});
}

TEST(TemplateTest, TemplatesParseExactlyWithTheirOutlineAndFields) {
    const struct {
        const char* file;
        size_t top, all, levels;
    } templates[] = {{"data_dk.dk", 7, 32, 4}, {"data_site.dk", 10, 24, 2}};
    for (const auto& t : templates) {
        SCOPED_TRACE(t.file);
        const std::string bytes = test::ReadFileBytes(DataDirectory() / t.file);
        const TDocumentTree tree = LoadFromStream(bytes);
        EXPECT_EQ(SaveToStream(tree), bytes) << "nothing after the last item";
        EXPECT_EQ(tree.Items().size(), t.top);
        EXPECT_EQ(tree.Count(), t.all);
        size_t levels = 0, expanded = 0;
        Walk(tree, [&](const TItemPath& path, const TDocumentItem& item) {
            SCOPED_TRACE(CodePage::ToUtf8(item.Title));
            levels = std::max(levels, path.size());
            expanded += item.Expanded == 1;
            EXPECT_EQ(item.ImageIndex, 0);
            EXPECT_EQ(item.SelectedIndex, 0);
            EXPECT_EQ(item.StateIndex, -1);
            EXPECT_EQ(item.OverlayIndex, -1);
            EXPECT_EQ(item.CheckBoxKind, 0);
            EXPECT_EQ(item.NodeValue, 0);
            EXPECT_FALSE(item.Checked || item.Grayed);
            const QString numberTitle = QString::fromStdString(CodePage::ToUtf8(ItemNumberTitle(tree, path)));
            EXPECT_EQ(item.TitleRTF, TitleRtf(numberTitle));

            QTextDocument body;
            EXPECT_EQ(ReadRtfDocument(item.Body, body), 0u);
            const QString text = body.toPlainText().simplified();
            EXPECT_GT(text.size(), 40) << "a real body, not the title";
            const std::string written = WriteRtfDocument(body);
            EXPECT_EQ(written, item.Body) << "the body is what our writer makes of it";
        });
        EXPECT_EQ(levels, t.levels);
        EXPECT_GT(expanded, 0u);
        EXPECT_LT(expanded, t.all);
    }
}

} // namespace
} // namespace zk::dokrano
