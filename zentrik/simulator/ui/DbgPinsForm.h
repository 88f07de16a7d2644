#pragma once
#include "CustomDbgForm.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace zk {

class TDbgPins;
class TIntegerLabel;
enum class TPinDriver : uint8_t;
struct TPinRecord;

// "Pinouts": one row per pin of the chip with its level as a check box, who drives it and
// its input functions; the comparator's inputs get an analog value in front of the box.
class TDbgPinsForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgPinsForm(TDbgFormContext& context, TDbgPins& pins);
    ~TDbgPinsForm() override;

    struct TRow {
        QLabel* AnalogCaption = nullptr;
        QCheckBox* CheckBox = nullptr;
        std::unique_ptr<TIntegerLabel> AnalogLabel;
    };

    QScrollArea* ScrollBox;
    std::vector<TRow> Rows;
    uint8_t DisplayCode = 3;

    // The row's text: the pin, who drives it and its inputs (without the one a
    // peripheral drives).
    static std::string PinCaption(const TPinRecord& pin, TPinDriver driver);

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

private:
    void ShowPinRow(int32_t pin);
    void Arrange();

    TDbgPins& pins_;
    QWidget* rows_;
};

} // namespace zk
