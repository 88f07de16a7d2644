#pragma once
#include <QDialog>

class QSpinBox;

namespace zk::dokrano {

// "Вставка таблицы": rows and columns, each 1 to 10000. The fields take digits and the
// editing keys only. "Ок" gives the result 1, "Отмена" 0.
class TForm5 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    QSpinBox& Rows() { return *rows_; }
    QSpinBox& Columns() { return *columns_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSpinBox* rows_;
    QSpinBox* columns_;
};

} // namespace zk::dokrano
