#include "NumberBox.h"

namespace zk::dokrano {

TNumberBox::TNumberBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

} // namespace zk::dokrano
