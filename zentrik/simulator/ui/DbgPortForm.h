#pragma once
#include "CustomDbgForm.h"

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;

namespace zk {

class TDbgPins;
class TIntegerLabel;
class TCustomPort;

// "Port A".."Port G": the rows PORT, DDR and PIN of one port as eight boxes each, bit 7 at
// the left, and their bytes as value labels. Only the registers the chip has get a row.
class TDbgPortForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    // Index: the port, 0 for A.
    TDbgPortForm(TDbgFormContext& context, TDbgPins& pins, int32_t index);
    ~TDbgPortForm() override;

    enum TRowKind { PortRow, DDRRow, PinRow };
    struct TRow {
        QFrame* Panel = nullptr;
        QLabel* TitleLabel = nullptr;
        QLabel* ValueLabel = nullptr;
        std::array<QCheckBox*, 8> Boxes{};  // by bit number
        std::unique_ptr<TIntegerLabel> Value;
    };
    std::array<TRow, 3> Rows;
    std::array<QLabel*, 8> BitLabels{};
    uint8_t DisplayCode = 3;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

private:
    const TCustomPort& Port() const;
    // The data address and the bit indices of a row.
    int32_t Address(int row) const;
    int32_t BitOf(int row, int bit) const;
    void BitClicked(int row, int bit, bool checked);
    void Layout();

    TDbgPins& pins_;
    int32_t index_;
};

} // namespace zk
