#pragma once
#include "Canvas.h"
#include "WPage.h"

#include <array>
#include <cstdint>

namespace zk {

class IOutputTypeSettings;
class TAlgorithmForm;
class TDB;

// The colours of the dialog's list, in its order.
constexpr int kOptionColorCount = 8;
using TOptionColors = std::array<TColor, kOptionColorCount>;

// The colour grid: the 16 standard colours, four by four in reading order.
constexpr std::array<TColor, 16> kGridColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// The grid cell of Color, -1 when the grid has no such colour.
int GridCellOf(TColor color);

// The environment options: interface language, output type and the page view's colours. The
// dialog edits the working copy; Ok puts it into force.
class TEnviromentOptions {
public:
    // Reads the stored output type.
    TEnviromentOptions(TAlgorithmForm& family, TWPage& page, TDB& db, IOutputTypeSettings& settings);

    int Language = 0;          // 0 English, 1 Russian
    int32_t OutputType = 0;    // 0..2
    TOptionColors Colors{};
    int Selected = 0;          // the list entry whose colour the grid shows

    // The stored type, as the image writers use it.
    int32_t StoredOutputType() const { return outputType_; }

    // Fills the working copy from the program; the first colour is selected.
    void Show();
    TColor SelectedColor() const { return Colors[static_cast<size_t>(Selected)]; }
    // The grid's choice for the selected entry.
    void PickGridCell(int cell);
    // Puts the language, the colours and the output type into force and stores them. A new
    // output type marks the page changed: its images must be written again.
    void Ok();

private:
    TAlgorithmForm& family_;
    TWPage& page_;
    TDB& db_;
    IOutputTypeSettings& settings_;
    int32_t outputType_;
};

} // namespace zk
