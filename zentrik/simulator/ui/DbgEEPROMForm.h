#pragma once
#include "CustomDbgForm.h"
#include "PeripheralControls.h"

#include <memory>

class QCheckBox;
class QLabel;

namespace zk {

class TCustomEEPROM;
class TDbgEEPROM;

// The EEPROM control register: the read, write, master-write and interrupt bits, the
// address and data registers, the write under way and the cycles a write takes.
class TDbgEEPROMForm final : public TCustomDbgForm {
    Q_OBJECT
public:
    TDbgEEPROMForm(TDbgFormContext& context, TDbgEEPROM& model);
    ~TDbgEEPROMForm() override;

    QCheckBox* RECheckBox;
    QCheckBox* WECheckBox;
    QCheckBox* MWECheckBox;
    QCheckBox* RIECheckBox;
    std::unique_ptr<TIntegerLabel> EEAR;
    std::unique_ptr<TIntegerLabel> EEDR;
    std::unique_ptr<TIntegerLabel> WriteCountdown;
    std::unique_ptr<TIntegerLabel> CyclesForWrite;

    void BindView() override;
    void UpdateView() override;
    void EnableControls(bool enabled) override;
    void SaveToIni(TIniFile& ini) override;
    void LoadFromIni(const TIniFile& ini) override;

private:
    void LabelChange(int tag, int64_t value);
    const TCustomEEPROM& Descriptor() const;
    int32_t EEARValue() const;
    std::vector<TLabelCode> Codes() const;

    TDbgEEPROM& model_;
};

} // namespace zk
