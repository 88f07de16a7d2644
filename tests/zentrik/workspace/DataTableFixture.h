#pragma once
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/DataTable.h"

#include <string>
#include <vector>

namespace zk::test {

// Sections shaped like the page blocks' (the AVR layout), without the chip model: titles
// "S0:" to "S5:", heads "C00", "C01" and so on.
class TTestTable : public TDataTable {
public:
    TTestTable(TDB& db, TXStr& scanner, TExpression& expression, TLineClipboard& clipboard)
        : TDataTable(db, scanner, expression, clipboard) {
        const TColumnCounts& counts = AvrColumnCounts();
        for (size_t s = 0; s < counts.size(); ++s) {
            std::vector<std::string> heads;
            for (int c = 0; c < counts[s]; ++c) heads.push_back("C" + std::to_string(s) + std::to_string(c));
            AddSection("S" + std::to_string(s) + ":", heads);
        }
    }
};

// One line of a data table as a test writes it.
struct TTableLine {
    int Section;
    std::vector<std::string> Cells;
    bool Disabled = false;
};

// Writes the lines into a new page's block (which holds one empty line per section), in
// order within each section; the cursor goes back to the first cell.
inline void FillBlock(TPD& block, const std::vector<TTableLine>& lines) {
    std::vector<int> counts(static_cast<size_t>(block.SectionCount()), 0);
    for (const TTableLine& line : lines) {
        int& n = counts.at(static_cast<size_t>(line.Section));
        if (n > 0) {
            block.LocateCell(line.Section, n - 1, 0);
            block.InsertLineAfter();
        }
        for (size_t c = 0; c < line.Cells.size(); ++c) {
            block.LocateCell(line.Section, n, static_cast<int>(c));
            block.WriteCell(line.Cells[c]);
        }
        if (line.Disabled) {
            block.LocateCell(line.Section, n, 0);
            block.Data()[block.LineStart] |= 1;
        }
        ++n;
    }
    block.ResetCursor();
}

// The texts of every line of a section; the cursor is left where it was.
inline std::vector<std::vector<std::string>> SectionTexts(TPD& block, int section) {
    const int32_t keep = block.CellOffset;
    block.LocateCell(section, 0, 0);
    const int lines = block.LineCount;
    std::vector<std::vector<std::string>> texts;
    for (int l = 0; l < lines; ++l) {
        std::vector<std::string> line;
        for (int c = 0; c < block.Columns()[static_cast<size_t>(section)]; ++c) {
            block.LocateCell(section, l, c);
            line.push_back(block.CellText);
        }
        texts.push_back(line);
    }
    block.CellOffset = keep;
    block.LocateOffset();
    return texts;
}

} // namespace zk::test
