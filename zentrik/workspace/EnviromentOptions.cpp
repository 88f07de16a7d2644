#include "EnviromentOptions.h"

#include "AlgorithmForm.h"
#include "DB.h"
#include "OutputType.h"

#include <algorithm>

namespace zk {

namespace {

// The page view's colours in the order of the list.
constexpr std::array<TColor TPageColors::*, kOptionColorCount> kListColors = {
    &TPageColors::Algorithm, &TPageColors::Edit,       &TPageColors::Disabled, &TPageColors::Selected,
    &TPageColors::PrePaste,  &TPageColors::BreakPoint, &TPageColors::ExePoint, &TPageColors::ErrorExePoint};

} // namespace

int GridCellOf(TColor color) {
    const auto found = std::find(kGridColors.begin(), kGridColors.end(), color);
    return found == kGridColors.end() ? -1 : static_cast<int>(found - kGridColors.begin());
}

TEnviromentOptions::TEnviromentOptions(TAlgorithmForm& family, TWPage& page, TDB& db, IOutputTypeSettings& settings)
    : family_(family), page_(page), db_(db), settings_(settings), outputType_(ReadOutputType(settings)) {}

void TEnviromentOptions::Show() {
    Language = family_.Language() == 'R' ? 1 : 0;
    OutputType = outputType_;
    for (size_t i = 0; i < kListColors.size(); ++i) Colors[i] = page_.Colors.*kListColors[i];
    Selected = 0;
}

void TEnviromentOptions::PickGridCell(int cell) {
    if (cell < 0 || cell >= static_cast<int>(kGridColors.size())) return;
    Colors[static_cast<size_t>(Selected)] = kGridColors[static_cast<size_t>(cell)];
}

void TEnviromentOptions::Ok() {
    family_.SetLanguage(Language == 1 ? 'R' : 'E');
    for (size_t i = 0; i < kListColors.size(); ++i) page_.Colors.*kListColors[i] = Colors[i];
    page_.WriteColors();
    OutputType = std::clamp(OutputType, 0, kOutputTypeCount - 1);
    if (OutputType != outputType_) db_.SetChanged(true);
    outputType_ = OutputType;
    settings_.Write(outputType_);
}

} // namespace zk
