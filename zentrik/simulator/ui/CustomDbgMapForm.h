#pragma once
#include "DbgScrolledForm.h"
#include "zentrik/simulator/DbgMap.h"

#include <array>

namespace zk {

// A memory as rows of cells: scrolled by its bar and the wheel, its radixes, cell size
// and sign chosen from its pop-up menu, a cell edited by a click. Edits write the
// memory directly, no hook.
class TCustomDbgMapForm : public TDbgScrolledForm {
    Q_OBJECT
public:
    TCustomDbgMapForm(TDbgFormContext& context, const QString& caption, TDbgMenuGroup group);

    TDbgMap Map;
    std::array<QAction*, 5> DataCodeItems{};
    std::array<QAction*, 4> AddressCodeItems{};
    std::array<QAction*, 2> BytesItems{};  // 1 and 2 bytes
    QAction* SignedItem;

    void SetRange(const TMemoryRange& memory, int32_t baseAddress);
    void SetDataCode(uint8_t code);
    void SetAddressCode(uint8_t code);
    void SetItemSize(int size);
    void SetSigned(bool isSigned);
    // The byte written last, read from the memory's mark when the view is updated.
    virtual void MarkLastWritten() {}

    void UpdateView() override;
    void ResetView() override;
    void EnableControls(bool enabled) override;
    void MouseLeaveClient() override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

protected:
    void Paint(ICanvas& canvas) const override;
    void SetFirstRow(int32_t row) override { Map.FirstRow = row; }
    int32_t ScrollMax() const override;
    int VisibleRows() const override;
    bool PaintBoxEvent(QEvent* event) override;
    // A mark relative to the range start, -1 outside it.
    int32_t InRange(int32_t index) const { return index >= 0 && index < Map.Size() ? index : -1; }

private:
    // Whole rows of cells beside the scroll bar, inside the frame.
    int DefaultWidth() const;
    void ContentChanged();
    void Hover(const QPoint& at);
    void EditCell(int32_t index);

    int defaultWidth_ = -1;  // the width it was last given to fit its content
};

class TDbgSRAMMapForm final : public TCustomDbgMapForm {
    Q_OBJECT
public:
    explicit TDbgSRAMMapForm(TDbgFormContext& context);
    void BindView() override;
    void MarkLastWritten() override;
    void RestoreShowed() override;
};

class TDbgEEPROMMapForm final : public TCustomDbgMapForm {
    Q_OBJECT
public:
    explicit TDbgEEPROMMapForm(TDbgFormContext& context);
    void BindView() override;
    void MarkLastWritten() override;
    void RestoreShowed() override;
};

class TDbgPgmMapForm final : public TCustomDbgMapForm {
    Q_OBJECT
public:
    explicit TDbgPgmMapForm(TDbgFormContext& context);
    void BindView() override;
};

class TDbgIORegistersMapForm final : public TCustomDbgMapForm {
    Q_OBJECT
public:
    explicit TDbgIORegistersMapForm(TDbgFormContext& context);
    void BindView() override;
    void MarkLastWritten() override;
};

} // namespace zk
