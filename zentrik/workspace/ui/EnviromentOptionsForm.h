#pragma once
#include "zentrik/workspace/Controller.h"
#include "zentrik/workspace/EnviromentOptions.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace zk {

// The 16 colours four by four; the cell of the chosen colour is framed (none when the colour
// is not in the grid). A click chooses a cell.
class TColorGrid final : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget* parent = nullptr);

    void SetCell(int cell);
    int Cell() const { return cell_; }
    QRect CellRect(int cell) const;
    QSize sizeHint() const override;
    std::function<void(int cell)> Picked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int cell_ = -1;
};

// The environment options dialog over its model: language, output type and colours.
class TEnviromentOptionsForm final : public QDialog, public IModalDialog {
    Q_OBJECT
public:
    TEnviromentOptionsForm(TEnviromentOptions& options, QWidget* parent = nullptr);

    void SetLanguage(char letter);
    // Shows the dialog modally; Ok puts the choices into force.
    void Execute() override;

    QTabWidget& Sheets() { return *sheets_; }
    QComboBox& LanguageBox() { return *language_; }
    QComboBox& OutputTypeBox() { return *outputType_; }
    QListWidget& ColorList() { return *colors_; }
    TColorGrid& Grid() { return *grid_; }
    QPushButton& OkButton() { return *ok_; }
    QPushButton& CancelButton() { return *cancel_; }
    QLabel& LanguageLabel() { return *languageLabel_; }

private:
    void ShowSelected();

    TEnviromentOptions& model_;
    QTabWidget* sheets_;
    QLabel* languageLabel_;
    QComboBox* language_;
    QLabel* outputTypeLabel_;
    QComboBox* outputType_;
    QListWidget* colors_;
    TColorGrid* grid_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace zk
