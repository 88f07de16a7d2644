#include "Placement.h"

#include <algorithm>

namespace zk {

namespace {

// Sums in 64 bits: stored numbers may be anything an int holds.
int64_t Right(const TPlacement& p) { return int64_t{p.Left} + p.Width; }
int64_t Bottom(const TPlacement& p) { return int64_t{p.Top} + p.Height; }

int32_t Bound(int64_t value, int64_t low, int64_t high) {
    return static_cast<int32_t>(std::max(low, std::min(value, std::max(low, high))));
}

} // namespace

bool TPlacement::Overlaps(const TPlacement& other) const {
    return Left < Right(other) && other.Left < Right(*this) && Top < Bottom(other) && other.Top < Bottom(*this);
}

TPlacement ClampToArea(TPlacement p, const TPlacement& area, const TFrameMargins& frame) {
    const int64_t across = int64_t{frame.Left} + frame.Right, down = int64_t{frame.Top} + frame.Bottom;
    p.Width = static_cast<int32_t>(std::min(int64_t{p.Width}, area.Width - across));
    p.Height = static_cast<int32_t>(std::min(int64_t{p.Height}, area.Height - down));
    p.Left = Bound(p.Left, int64_t{area.Left} + frame.Left, Right(area) - frame.Right - p.Width);
    p.Top = Bound(p.Top, int64_t{area.Top} + frame.Top, Bottom(area) - frame.Bottom - p.Height);
    return p;
}

TPlacement KeepReachable(TPlacement p, const TPlacement& area, int32_t reach) {
    p.Width = Bound(p.Width, 1, area.Width);
    p.Height = Bound(p.Height, 1, area.Height);
    reach = std::min(reach, p.Width);
    p.Left = Bound(p.Left, int64_t{area.Left} + reach - p.Width, Right(area) - reach);
    p.Top = Bound(p.Top, area.Top, Bottom(area) - reach);
    return p;
}

TPlacement FreePlace(int32_t width, int32_t height, const TPlacement& anchor, const std::vector<TPlacement>& taken,
                     const TPlacement& area, int32_t step) {
    const TPlacement start = ClampToArea({anchor.Left, anchor.Top, width, height}, area);
    step = std::max(step, 1);
    for (int64_t top = start.Top; top + start.Height <= Bottom(area); top += step)
        for (int64_t left = start.Left; left + start.Width <= Right(area); left += step) {
            const TPlacement spot{static_cast<int32_t>(left), static_cast<int32_t>(top), start.Width, start.Height};
            if (std::none_of(taken.begin(), taken.end(), [&spot](const TPlacement& t) { return t.Overlaps(spot); }))
                return spot;
        }
    return start;
}

} // namespace zk
