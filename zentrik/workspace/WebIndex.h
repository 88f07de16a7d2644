#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace zk {

class TPg;
class TWeb;
struct TWebBranch;
struct TWebTarget;

// The first target in table order on each grid cell of each page: where an arrow's end
// hits a target, found without a walk of the table.
class TTargetCells {
public:
    explicit TTargetCells(const std::vector<TWebTarget>& targets);
    // The target's index, -1 when none stands there.
    int32_t Find(const TPg* page, int32_t column, int32_t row) const;

private:
    struct TCell {
        const TPg* Page;
        int32_t Column, Row;
        bool operator==(const TCell&) const = default;
    };
    struct TCellHash {
        std::size_t operator()(const TCell& c) const;
    };
    std::unordered_map<TCell, int32_t, TCellHash> first_;
};

// For each arrow that may join another (its end on no target, no link name, and not a
// condition without moves): the arrows whose path passes its end on a segment it can end
// on (a vertical segment when its last move is horizontal, and the reverse), in table
// order. Built once per resolution from every path, so a join is found without a walk of
// every arrow. Each end keeps the first few such arrows: a walk takes more of them only
// on pages made for it, and then the others are searched.
class TJoinIndex {
public:
    TJoinIndex(const TWeb& web, const TTargetCells& targets);
    // The first arrow in table order whose path passes the end of Branch and that Free
    // accepts; -1 when none, or when Branch cannot join.
    int FirstPassing(int branch, const std::function<bool(int)>& free) const;

private:
    static constexpr size_t kKept = 16;

    // A straight line of one page: a column (its vertical segments) or a row.
    struct TLine {
        const TPg* Page;
        bool Vertical;
        int32_t At;
        bool operator==(const TLine&) const = default;
    };
    struct TLineHash {
        std::size_t operator()(const TLine& l) const;
    };
    // A cell as a place along a line.
    struct TPlace {
        TLine Line;
        int32_t Along;
    };
    // An end that joins: its place along the line and its list of passing arrows.
    struct TEnd {
        int32_t Along;
        int32_t List;
    };

    // Where Branch ends, on the line of the segments it can end on.
    TPlace EndOf(int branch) const;
    // Visit(line, low, high) for each segment of Branch's path.
    template <class Visit>
    void ForEachSegment(int branch, Visit visit) const;

    const std::vector<TWebBranch>& branches_;
    std::vector<std::vector<int8_t>> moves_;
    std::unordered_map<TLine, std::vector<TEnd>, TLineHash> ends_;   // each sorted by Along
    std::vector<std::vector<int32_t>> passing_;   // the first kKept, and one more when there are more
    std::vector<int32_t> listOf_;   // per branch, -1 when it cannot join
};

// The records an update has resized so far, by the offsets they had before it: where a
// record of the page as it was stands now. A resize moves every record after it.
class TResizes {
public:
    // Offsets: of every record that may be resized.
    explicit TResizes(std::vector<int32_t> offsets);
    // The record at Offset (as it was) grew by Difference bytes (shrank when negative).
    void Add(int32_t offset, int32_t difference);
    bool Empty() const { return empty_; }
    // Offset (as it was) plus the resizes of the records before it.
    int32_t Now(int32_t offset) const;

private:
    std::vector<int32_t> offsets_;   // sorted
    std::vector<int64_t> sums_;      // a Fenwick tree of the resizes over offsets_
    bool empty_ = true;
};

} // namespace zk
