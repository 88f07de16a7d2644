#pragma once
#include <QTextCharFormat>

#include <cstddef>

namespace zk::dokrano {

// The text styles the finished document's headings and fixed lines are written in.
enum TAssemblyStyle {
    HeaderStyle1 = 6,     // "HEADER1"
    HeaderStyle2 = 7,     // "HEADER2"
    HeaderStyle3 = 8,     // "HEADER3"
    HeaderStyle4 = 9,     // "HEADER4"
    SmallHeaderStyle = 10 // "ALLsmalHeader"
};

// The character format of Style.
QTextCharFormat AssemblyTextStyle(TAssemblyStyle style);

// The heading style of an item at Level (0 = top level).
TAssemblyStyle HeadingStyle(size_t level);

// The font of the assembled window's text style 0 ("Normal text"), also the page numbers'.
QFont NormalTextFont();

} // namespace zk::dokrano
