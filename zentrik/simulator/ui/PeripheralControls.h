#pragma once
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/widgets/ListLabel.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QWidget;

namespace zk {

class TIniFile;
class TValueDialogs;

// An integer label and its caption in a row of a grid: the caption right-aligned in
// Column, the value after it. Its changes go to OnChange.
std::unique_ptr<TIntegerLabel> AddIntegerRow(TValueDialogs& dialogs, QGridLayout& grid, int row, int column,
                                             const QString& caption, uint64_t max, const std::string& name,
                                             TActiveLabel::TOnChange onChange, int32_t tag);
// The same for a list label.
std::unique_ptr<TListLabel> AddListRow(TValueDialogs& dialogs, QGridLayout& grid, int row, int column,
                                       const QString& caption, const std::string& name,
                                       TActiveLabel::TOnChange onChange, int32_t tag);

// The same for a list label of two values.
std::unique_ptr<TBoolLabel> AddBoolRow(TValueDialogs& dialogs, QGridLayout& grid, int row, int column,
                                       const QString& caption, const std::string& name, const std::string& falseText,
                                       const std::string& trueText, TActiveLabel::TOnChange onChange, int32_t tag);

// The display codes of integer labels under their keys, with the code a missing key gives.
struct TLabelCode {
    TIntegerLabel* Label;
    const char* Key;
    uint8_t Missing = 3;
};
void SaveCodes(TIniFile& ini, const std::string& section, const std::vector<TLabelCode>& codes);
void LoadCodes(const TIniFile& ini, const std::string& section, const std::vector<TLabelCode>& codes);

} // namespace zk
