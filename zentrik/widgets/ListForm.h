#pragma once
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QScrollArea;

namespace zk {

// The pop-up chooser of a list label: one blue item per value, the selected one maroon,
// Up, Down, Enter and Escape, a click takes an item. Opens at the mouse cursor.
class TListForm final : public QDialog {
    Q_OBJECT
public:
    explicit TListForm(QWidget* parent = nullptr);

    // Bits := the binary digits of the largest index (at least 1).
    void SetCount(int count);
    void SetItem(int index, const std::string& text);
    int Count() const { return static_cast<int>(Items.size()); }
    // True when an item was chosen (Selected); false for Escape, a click outside or no
    // items. The items are cleared afterwards.
    bool Execute();

    std::vector<std::string> Items;
    int Selected = 0;
    int Bits = 1;
    bool ShowHints = true;
    bool Escaped = false;
    std::vector<QLabel*> ItemLabels;
    QScrollArea* ScrollBox;

    // The hint of item Index: its number in binary with Bits digits.
    QString Hint(int index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Highlight(int index, bool selected);
    void MoveSelection(int step);
    void FitAndPlace();
    int CellWidth() const;
    int CellHeight() const;
};

} // namespace zk
