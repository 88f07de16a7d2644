#pragma once
#include <QString>

#include <string>

namespace zk::dokrano {

// The RTF that an item keeps as its rendered title: its outline number and title as one
// paragraph.
std::string TitleRtf(const QString& numberTitle);

} // namespace zk::dokrano
