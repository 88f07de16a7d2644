#include "dokrano/ui/Paginator.h"

#include <gtest/gtest.h>

#include <QTextDocument>

namespace zk::dokrano {
namespace {

TEST(PaginatorTest, TextAreaIsThePaperMinusTheMarginsAndAnEmptyDocumentHasNoPage) {
    QTextDocument document;
    document.setPlainText(QString("x\n").repeated(400));
    const TPaginator pages(document, QPageSize(QPageSize::A4));
    ASSERT_GT(pages.PageCount(), 1);
    const qreal mm = PageUnitsPerInch / 25.4;
    EXPECT_NEAR(pages.TextArea().left(), 20 * mm, 1);
    EXPECT_NEAR(pages.TextArea().top(), 10 * mm, 1);
    EXPECT_NEAR(pages.TextArea().right(), (210 - 10) * mm, 1);
    EXPECT_NEAR(pages.TextArea().bottom(), (297 - 20) * mm, 1);

    QTextDocument empty;
    EXPECT_EQ(TPaginator(empty, QPageSize(QPageSize::A4)).PageCount(), 0);
    EXPECT_TRUE(TPaginator(empty, QPageSize(QPageSize::A4)).Pdf("none").isEmpty());
}

} // namespace
} // namespace zk::dokrano
