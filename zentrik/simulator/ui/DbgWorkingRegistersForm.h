#pragma once
#include "CustomDbgForm.h"
#include "zentrik/simulator/IntegerTable.h"

#include <array>

class QActionGroup;
class QMenu;

namespace zk {

// The 32 working registers in two columns, named by their one-byte aliases, and every
// wider alias as one value below them. A click on a value edits it; a right click
// anywhere chooses one radix for all.
class TDbgWorkingRegistersForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    explicit TDbgWorkingRegistersForm(TDbgFormContext& context);

    QMenu* PopupMenu;
    std::array<QAction*, 4> RadixItems{};  // binary .. hexadecimal
    TIntegerTables Tables;

    // "R" + R, unless a one-byte alias names the register (the latest declared wins).
    std::string RegisterName(int32_t r) const;
    const TCustomScreen& Screen() const { return screen_; }

    void BindView() override;
    void ResetView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TCustomScreen screen_;
};

} // namespace zk
