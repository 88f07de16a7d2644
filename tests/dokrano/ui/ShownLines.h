#pragma once
#include <QAbstractTextDocumentLayout>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <vector>

namespace zk::test {

// What the layout shows of the document from top to bottom: "[table]" for each table, and the
// text of each paragraph outside tables that no table's lines cover.
inline QStringList ShownLines(const QTextDocument& document) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    std::vector<std::pair<qreal, QString>> lines;
    QList<QRectF> tables;
    // A table by the lines of its cells.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        QRectF cells;
        for (QTextBlock block = document.findBlock(frame->firstPosition()); block.isValid() && block.position() <= frame->lastPosition();
             block = block.next())
            cells |= layout->blockBoundingRect(block);
        tables << cells;
        lines.emplace_back(cells.top(), QStringLiteral("[table]"));
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextCursor(block).currentTable()) continue;
        const QRectF rect = layout->blockBoundingRect(block);
        const auto covers = [&](const QRectF& table) { return table.top() < rect.bottom() - 0.5 && rect.top() + 0.5 < table.bottom(); };
        if (std::none_of(tables.begin(), tables.end(), covers)) lines.emplace_back(rect.top(), block.text());
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList shown;
    for (const auto& line : lines) shown << line.second;
    return shown;
}

} // namespace zk::test
