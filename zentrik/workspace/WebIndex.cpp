#include "WebIndex.h"

#include "Obj.h"
#include "Web.h"

#include <algorithm>

namespace zk {

namespace {

std::size_t Mix(std::size_t hash, std::size_t value) { return (hash ^ value) * 1099511628211ull; }

std::size_t PageHash(const TPg* page) { return std::hash<const TPg*>()(page); }

} // namespace

std::size_t TTargetCells::TCellHash::operator()(const TCell& c) const {
    return Mix(Mix(PageHash(c.Page), static_cast<uint32_t>(c.Column)), static_cast<uint32_t>(c.Row));
}

TTargetCells::TTargetCells(const std::vector<TWebTarget>& targets) {
    first_.reserve(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const TWebTarget& t = targets[i];
        first_.try_emplace({t.Page, t.Column, t.Row}, static_cast<int32_t>(i));
    }
}

int32_t TTargetCells::Find(const TPg* page, int32_t column, int32_t row) const {
    const auto found = first_.find({page, column, row});
    return found == first_.end() ? -1 : found->second;
}

std::size_t TJoinIndex::TLineHash::operator()(const TLine& l) const {
    return Mix(Mix(PageHash(l.Page), l.Vertical ? 1 : 0), static_cast<uint32_t>(l.At));
}

TJoinIndex::TJoinIndex(const TWeb& web, const TTargetCells& targets)
    : branches_(web.Branches), moves_(web.Branches.size()), listOf_(web.Branches.size(), -1) {
    // The ends that may join, each first with its own branch in place of a list.
    for (size_t i = 0; i < branches_.size(); ++i) {
        const TWebBranch& b = branches_[i];
        moves_[i] = web.Moves(static_cast<int>(i));
        if (!b.Link.empty() || targets.Find(b.Page, b.EndColumn, b.EndRow) >= 0) continue;
        if (b.Kind == ObjKind::Condition && moves_[i].empty()) continue;   // its exit is its box edge
        const TPlace end = EndOf(static_cast<int>(i));
        ends_[end.Line].push_back({end.Along, static_cast<int32_t>(i)});
    }
    if (ends_.empty()) return;
    // Ends at one place share a list.
    for (auto& entry : ends_) {
        std::vector<TEnd>& ends = entry.second;
        std::sort(ends.begin(), ends.end(), [](const TEnd& a, const TEnd& b) { return a.Along < b.Along; });
        size_t kept = 0;
        for (const TEnd end : ends) {
            if (kept == 0 || ends[kept - 1].Along != end.Along) {
                ends[kept++] = {end.Along, static_cast<int32_t>(passing_.size())};
                passing_.emplace_back();
            }
            listOf_[static_cast<size_t>(end.List)] = ends[kept - 1].List;
        }
        ends.resize(kept);
    }
    // Every segment of every path, in table order, adds its arrow to the ends it passes.
    for (size_t i = 0; i < branches_.size(); ++i) {
        ForEachSegment(static_cast<int>(i), [&](const TLine& segment, int low, int high) {
            const auto line = ends_.find(segment);
            if (line == ends_.end()) return;
            const std::vector<TEnd>& ends = line->second;
            auto end = std::lower_bound(ends.begin(), ends.end(), low,
                                        [](const TEnd& e, int along) { return e.Along < along; });
            for (; end != ends.end() && end->Along <= high; ++end) {
                std::vector<int32_t>& list = passing_[static_cast<size_t>(end->List)];
                if (list.size() <= kKept && (list.empty() || list.back() != static_cast<int32_t>(i)))
                    list.push_back(static_cast<int32_t>(i));
            }
        });
    }
}

TJoinIndex::TPlace TJoinIndex::EndOf(int branch) const {
    const TWebBranch& b = branches_[static_cast<size_t>(branch)];
    const bool lastHorizontal = moves_[static_cast<size_t>(branch)].size() % 2 == 1;
    return {{b.Page, lastHorizontal, lastHorizontal ? b.EndColumn : b.EndRow}, lastHorizontal ? b.EndRow : b.EndColumn};
}

template <class Visit>
void TJoinIndex::ForEachSegment(int branch, Visit visit) const {
    const TWebBranch& b = branches_[static_cast<size_t>(branch)];
    const std::vector<int8_t>& moves = moves_[static_cast<size_t>(branch)];
    int x = b.Column, y = b.Row;
    for (size_t k = 0; k < moves.size(); ++k) {
        const int m = moves[k];
        const bool vertical = k % 2 == 1;
        const int from = vertical ? y : x;
        (vertical ? y : x) += m;
        visit(TLine{b.Page, vertical, vertical ? x : y}, std::min(from, from + m), std::max(from, from + m));
    }
}

int TJoinIndex::FirstPassing(int branch, const std::function<bool(int)>& free) const {
    const int32_t list = listOf_[static_cast<size_t>(branch)];
    if (list < 0) return -1;
    const std::vector<int32_t>& passing = passing_[static_cast<size_t>(list)];
    for (size_t i = 0; i < passing.size() && i < kKept; ++i)
        if (free(passing[i])) return passing[i];
    if (passing.size() <= kKept) return -1;
    // A walk has taken every arrow kept: the others, from the last one kept on.
    const TPlace end = EndOf(branch);
    for (size_t b = static_cast<size_t>(passing[kKept]); b < branches_.size(); ++b) {
        if (!free(static_cast<int>(b))) continue;
        bool passes = false;
        ForEachSegment(static_cast<int>(b), [&](const TLine& segment, int low, int high) {
            passes = passes || (segment == end.Line && end.Along >= low && end.Along <= high);
        });
        if (passes) return static_cast<int>(b);
    }
    return -1;
}

TResizes::TResizes(std::vector<int32_t> offsets) : offsets_(std::move(offsets)) {
    std::sort(offsets_.begin(), offsets_.end());
    sums_.assign(offsets_.size() + 1, 0);
}

void TResizes::Add(int32_t offset, int32_t difference) {
    const auto at = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
    if (at == offsets_.end() || *at != offset) return;
    for (size_t i = static_cast<size_t>(at - offsets_.begin()) + 1; i < sums_.size(); i += i & (~i + 1))
        sums_[i] += difference;
    empty_ = false;
}

int32_t TResizes::Now(int32_t offset) const {
    int64_t moved = 0;
    for (size_t i = static_cast<size_t>(std::lower_bound(offsets_.begin(), offsets_.end(), offset) - offsets_.begin());
         i > 0; i -= i & (~i + 1))
        moved += sums_[i];
    return static_cast<int32_t>(offset + moved);
}

} // namespace zk
