#pragma once
#include <QComboBox>

namespace zk::dokrano {

// An editable list of numbers: the text typed is what the box holds. The items are offered,
// never completed into ("5" would become "50%", "4" become 48).
class TNumberBox final : public QComboBox {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent);
};

} // namespace zk::dokrano
