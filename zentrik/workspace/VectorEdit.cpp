#include "VectorEdit.h"

#include "Obj.h"

#include <algorithm>
#include <cstdlib>

namespace zk {

namespace {

constexpr int kMaxColumn = 255;
constexpr int kMaxRow = 65535;

int Sign(int value) { return (value > 0) - (value < 0); }

int8_t Saturated(int value) { return static_cast<int8_t>(std::clamp(value, -127, 127)); }

bool CanAppend(const TBranchVector& v) { return v.Moves.size() < static_cast<size_t>(kMaxVectorMoves); }

void Append(TBranchVector& v, int d) {
    if (CanAppend(v)) v.Moves.push_back(Saturated(d));
}

// D cut so that End + D stays within 0..Max.
int OnGrid(int end, int d, int max) { return std::clamp(end + d, 0, max) - end; }

// Adds D to the last move; a move that becomes 0 goes, and a 0 move before it too.
// True when something was removed.
bool AddToLast(TBranchVector& v, int d) {
    v.Moves.back() = Saturated(v.Moves.back() + d);
    if (v.Moves.back() != 0) return false;
    v.Moves.pop_back();
    if (!v.Moves.empty() && v.Moves.back() == 0) v.Moves.pop_back();
    return true;
}

void ConditionHorizontal(TBranchVector& v, int d) {
    const size_t n = v.Moves.size();
    if (n == 0) {
        if ((v.Side > 0 && d >= 1) || (v.Side <= 0 && d < 1)) v.Moves.push_back(Saturated((v.HalfWidth + 1) * Sign(d)));
        v.Side = Sign(d);
    } else if (n % 2 == 1) {
        d = OnGrid(v.EndColumn(), d, kMaxColumn);
        if (d == 0) return;
        v.Moves.back() = Saturated(v.Moves.back() + d);
        if (v.Moves.back() == 0 || (n == 1 && std::abs(v.Moves.back()) <= v.HalfWidth)) v.Moves.pop_back();
    } else {
        Append(v, d);
        v.Side = Sign(d);
    }
}

void ConditionVertical(TBranchVector& v, int d) {
    const size_t n = v.Moves.size();
    if (n == 0) {
        v.Moves = {Saturated(v.HalfWidth + 1), static_cast<int8_t>(Sign(OnGrid(v.Row, d, kMaxRow)))};
        if (v.Moves.back() == 0) v.Moves.pop_back();
        v.Side = 1;
    } else if (n % 2 == 1) {
        d = OnGrid(v.EndRow(), d, kMaxRow);
        if (d != 0) Append(v, d);
    } else {
        d = OnGrid(v.EndRow(), d, kMaxRow);
        if (d != 0 && AddToLast(v, d) && !v.Moves.empty()) v.Side = Sign(v.Moves.back());
    }
}

void JumpHorizontal(TBranchVector& v, int d) {
    d = OnGrid(v.EndColumn(), d, kMaxColumn);
    if (d == 0) return;
    const size_t n = v.Moves.size();
    if (n % 2 == 1) {
        v.Moves.back() = Saturated(v.Moves.back() + d);
        if (v.Moves.back() == 0) v.Moves.pop_back();
        return;
    }
    Append(v, d);
    v.Side = Sign(d);
}

void JumpVertical(TBranchVector& v, int d) {
    d = OnGrid(v.EndRow(), d, kMaxRow);
    if (d == 0) return;
    const size_t n = v.Moves.size();
    if (n == 0) {
        // A jump starts downward.
        if (d > 0) v.Moves = {0, 1};
    } else if (n % 2 == 1) {
        Append(v, d);
    } else if (!(d > 0 && v.Moves.back() >= 127) && !(d < 0 && v.Moves.back() < -126)) {
        if (AddToLast(v, d)) {
            if (!v.Moves.empty()) v.Side = Sign(v.Moves.back());
        }
    }
}

} // namespace

int TBranchVector::EndColumn() const {
    int column = Column;
    for (size_t i = 0; i < Moves.size(); i += 2) column += Moves[i];
    return column;
}

int TBranchVector::EndRow() const {
    int row = Row;
    for (size_t i = 1; i < Moves.size(); i += 2) row += Moves[i];
    return row;
}

void EditConditionVector(TBranchVector& v, int dx, int dy) {
    if (dy != 0) ConditionVertical(v, dy);
    if (dx != 0) ConditionHorizontal(v, dx);
}

void EditJmpVector(TBranchVector& v, int dx, int dy) {
    if (dy != 0) JumpVertical(v, dy);
    if (dx != 0) JumpHorizontal(v, dx);
}

void RefitCondition(TBranchVector& v) {
    if (v.Moves.empty()) return;
    const int first = v.Moves[0];
    if (std::abs(first) > v.HalfWidth) return;
    const int direction = first != 0 ? Sign(first) : (v.Side > 0 ? 1 : -1);
    const int grow = v.HalfWidth + 1 - std::abs(first);
    v.Moves[0] = Saturated(direction * (v.HalfWidth + 1));
    if (v.Moves.size() >= 3) v.Moves[2] = Saturated(v.Moves[2] - direction * grow);
}

} // namespace zk
