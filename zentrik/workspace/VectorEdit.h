#pragma once
#include <cstdint>
#include <vector>

namespace zk {

// The vector of a condition or jump vector as the editor changes it: moves alternate
// horizontal and vertical, measured from the object's point.
struct TBranchVector {
    std::vector<int8_t> Moves;
    int Side = 1;
    int HalfWidth = 2;   // of a condition's box, in cells
    int Column = 0;
    int Row = 0;

    int EndColumn() const;
    int EndRow() const;
};

// One key or drag step: the vertical part first, then the horizontal part. Moves
// saturate at -127..127, at most 127 moves, the end stays on the grid (columns 0..255,
// rows 0..65535); the side byte and the first moves of an empty vector take only the
// sign of a delta.
void EditConditionVector(TBranchVector& vector, int dx, int dy);
void EditJmpVector(TBranchVector& vector, int dx, int dy);

// After a condition's text changed its box: a first move that no longer leaves the box
// becomes half-width + 1, and the third move gives the difference back so the end stays.
void RefitCondition(TBranchVector& vector);

} // namespace zk
