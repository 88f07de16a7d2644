#include "DbgEEPROMForm.h"

#include "zentrik/simulator/DbgEEPROM.h"
#include "zentrik/simulator/Debug.h"
#include "common/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>

#include <limits>

namespace zk {

namespace {

enum { kEEAR, kEEDR, kWriteCountdown, kCyclesForWrite };

} // namespace

TDbgEEPROMForm::TDbgEEPROMForm(TDbgFormContext& context, TDbgEEPROM& model)
    : TCustomDbgForm(context, QStringLiteral("EEPROM Control")), model_(model) {
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    RECheckBox = AddBitBox(this, QStringLiteral("Read Enable"), [this] { return Descriptor().EERE; });
    WECheckBox = AddBitBox(this, QStringLiteral("Write Enable"), [this] { return Descriptor().EEWE; });
    MWECheckBox = AddBitBox(this, QStringLiteral("Master Write Enable"), [this] { return Descriptor().EEMWE; });
    RIECheckBox = AddBitBox(this, QStringLiteral("Ready Interrupt Enable"), [this] { return Descriptor().EERIE; });
    int row = 0;
    for (QCheckBox* box : {RECheckBox, WECheckBox, MWECheckBox, RIECheckBox}) grid->addWidget(box, row++, 0, 1, 2);
    const auto change = [this](TActiveLabel& label) { LabelChange(label.Tag, label.Value); };
    const auto add = [&](const char* caption, uint64_t max, const char* name, int tag) {
        return AddIntegerRow(*context.Dialogs, *grid, row++, 0, QString::fromLatin1(caption), max, name, change, tag);
    };
    const uint64_t most = std::numeric_limits<int32_t>::max();
    EEAR = add("EEAR : ", 0, "EEAR", kEEAR);
    EEDR = add("EEDR : ", 255, "EEDR", kEEDR);
    WriteCountdown = add("Write countdown : ", most, "Write countdown", kWriteCountdown);
    CyclesForWrite = add("Cycles for write : ", most, "Cycles for write", kCyclesForWrite);
    WriteCountdown->DisplayCode = 2;
    CyclesForWrite->DisplayCode = 2;

    MenuItem->setText(QStringLiteral("Control"));
    if (QMenu* group = context.Group(TDbgMenuGroup::EEPROM)) group->addAction(MenuItem);
}

TDbgEEPROMForm::~TDbgEEPROMForm() = default;

const TCustomEEPROM& TDbgEEPROMForm::Descriptor() const { return Descriptors().EEPROM; }

// A hidden box takes no room: the window shrinks by its height.
void TDbgEEPROMForm::BindView() {
    SetPeripheralPresent(model_.Active);
    if (!model_.Active) return;
    BindBitBoxes();
    WriteCountdown->SetVisible(!OnChip());
    CyclesForWrite->SetVisible(!OnChip());
    EEAR->Max = static_cast<uint64_t>(Chip().EEPROM.EEPROMSize - 1);
}

int32_t TDbgEEPROMForm::EEARValue() const {
    const TCustomEEPROM& d = Descriptor();
    const std::vector<uint8_t>& data = Chip().SRAM.Values;
    int32_t address = data[static_cast<size_t>(d.EEARL.Address)];
    if (d.AddressWidth == 2 && d.EEARH.Present()) address += 256 * data[static_cast<size_t>(d.EEARH.Address)];
    return address;
}

void TDbgEEPROMForm::UpdateView() {
    if (!isVisible() || !model_.Active) return;
    UpdateBitBoxes();
    EEAR->SetValue(EEARValue());
    EEDR->SetValue(Chip().SRAM.Values[static_cast<size_t>(Descriptor().EEDR.Address)]);
    WriteCountdown->Max = static_cast<uint64_t>(model_.CyclesForWrite);
    WriteCountdown->SetValue(model_.WriteCountdown);
    CyclesForWrite->SetValue(model_.CyclesForWrite);
}

void TDbgEEPROMForm::EnableControls(bool enabled) { setEnabled(enabled); }

void TDbgEEPROMForm::LabelChange(int tag, int64_t value) {
    const TCustomEEPROM& d = Descriptor();
    std::vector<uint8_t>& data = Chip().SRAM.Values;
    switch (tag) {
    case kEEAR: model_.SetAddress(static_cast<int32_t>(value)); break;
    case kEEDR: data[static_cast<size_t>(d.EEDR.Address)] = static_cast<uint8_t>(value); break;
    case kWriteCountdown: model_.WriteCountdown = static_cast<int32_t>(value); break;
    case kCyclesForWrite: model_.SetCyclesForWrite(static_cast<int32_t>(value)); break;
    default: break;
    }
    Refresh();
}

// The countdowns count cycles: decimal unless the file says otherwise.
std::vector<TLabelCode> TDbgEEPROMForm::Codes() const {
    return {{EEAR.get(), "EEAR code"},
            {EEDR.get(), "EEDR code"},
            {WriteCountdown.get(), "WE cycles code", 2},
            {CyclesForWrite.get(), "Cycles for write code", 2}};
}

void TDbgEEPROMForm::SaveToIni(TIniFile& ini) {
    TCustomDbgForm::SaveToIni(ini);
    ini.WriteInteger(Section, "Cycles for write", model_.CyclesForWrite);
    SaveCodes(ini, Section, Codes());
}

void TDbgEEPROMForm::LoadFromIni(const TIniFile& ini) {
    TCustomDbgForm::LoadFromIni(ini);
    model_.SetCyclesForWrite(ini.ReadInteger(Section, "Cycles for write", TDbgEEPROM::kDefaultCyclesForWrite));
    LoadCodes(ini, Section, Codes());
}

} // namespace zk
