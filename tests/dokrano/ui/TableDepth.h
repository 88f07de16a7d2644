#pragma once
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace zk::test {

// How deep the tables inside Frame nest: 0 without tables, 1 for tables with none inside.
inline int TableDepth(const QTextFrame* frame) {
    int depth = 0;
    for (const QTextFrame* child : frame->childFrames())
        depth = std::max(depth, TableDepth(child) + (qobject_cast<const QTextTable*>(child) ? 1 : 0));
    return depth;
}

inline int TableDepth(const QTextDocument& document) { return TableDepth(document.rootFrame()); }

// HTML of tables nested Depth deep, each a row of a cell "d<level>" and the cell holding the
// next table, then "after".
inline QString NestedTablesHtml(int depth) {
    QString html;
    for (int level = 1; level <= depth; ++level) html += QString("<table border=1><tr><td>d%1</td><td>").arg(level);
    for (int level = 1; level <= depth; ++level) html += "</td></tr></table>";
    return html + "<p>after</p>";
}

} // namespace zk::test
