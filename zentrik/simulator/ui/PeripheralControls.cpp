#include "PeripheralControls.h"

#include "zentrik/simulator/CustomScreen.h"
#include "common/IniFile.h"

#include <QGridLayout>
#include <QLabel>

namespace zk {

namespace {

// A caption and its value label in a row of a grid.
std::pair<QLabel*, QLabel*> AddValueRow(QGridLayout& grid, int row, int column, const QString& caption) {
    auto* captionLabel = new QLabel(caption);
    auto* valueLabel = new QLabel;
    // Placed at their own size: a label that fits itself to a new text stays in its row.
    grid.addWidget(captionLabel, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid.addWidget(valueLabel, row, column + 1, Qt::AlignLeft | Qt::AlignVCenter);
    return {valueLabel, captionLabel};
}

} // namespace

std::unique_ptr<TIntegerLabel> AddIntegerRow(TValueDialogs& dialogs, QGridLayout& grid, int row, int column,
                                             const QString& caption, uint64_t max, const std::string& name,
                                             TActiveLabel::TOnChange onChange, int32_t tag) {
    const auto [value, captionLabel] = AddValueRow(grid, row, column, caption);
    return std::make_unique<TIntegerLabel>(dialogs, value, captionLabel, nullptr, max, name, std::move(onChange), tag);
}

std::unique_ptr<TListLabel> AddListRow(TValueDialogs& dialogs, QGridLayout& grid, int row, int column,
                                       const QString& caption, const std::string& name,
                                       TActiveLabel::TOnChange onChange, int32_t tag) {
    const auto [value, captionLabel] = AddValueRow(grid, row, column, caption);
    return std::make_unique<TListLabel>(dialogs, value, captionLabel, nullptr, name, std::move(onChange), tag);
}

std::unique_ptr<TBoolLabel> AddBoolRow(TValueDialogs& dialogs, QGridLayout& grid, int row, int column,
                                       const QString& caption, const std::string& name, const std::string& falseText,
                                       const std::string& trueText, TActiveLabel::TOnChange onChange, int32_t tag) {
    const auto [value, captionLabel] = AddValueRow(grid, row, column, caption);
    return std::make_unique<TBoolLabel>(dialogs, value, captionLabel, name, falseText, trueText, std::move(onChange), tag);
}

void SaveCodes(TIniFile& ini, const std::string& section, const std::vector<TLabelCode>& codes) {
    for (const TLabelCode& c : codes) ini.WriteInteger(section, c.Key, c.Label->DisplayCode);
}

void LoadCodes(const TIniFile& ini, const std::string& section, const std::vector<TLabelCode>& codes) {
    for (const TLabelCode& c : codes) {
        c.Label->DisplayCode = ReadDisplayCode(ini, section, c.Key, 4, c.Missing);
        c.Label->ShowValue();
    }
}

} // namespace zk
