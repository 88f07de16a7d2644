#pragma once
#include <cstdint>
#include <vector>

namespace zk {

// A window's position and size in pixels.
struct TPlacement {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TPlacement&) const = default;
    bool Overlaps(const TPlacement& other) const;
};

// The placement pulled into Area: left and top at least the area's, width and height at most
// its own, right and bottom inside it (the window moves back rather than shrinking further).
TPlacement ClampToArea(TPlacement placement, const TPlacement& area);

// A place read from a file, before anything adds to its numbers: the size from 1 up to the
// area's, the position such that Reach pixels of the window's width and its top row (the
// title bar) stay on the area.
TPlacement KeepReachable(TPlacement placement, const TPlacement& area, int32_t reach);

// A first place for a window of the given size: the first spot, row by row from Anchor's
// top left corner in steps of Step pixels, where it lies inside Area and overlaps none of
// Taken; Anchor's corner pulled into the area when no spot is free.
TPlacement FreePlace(int32_t width, int32_t height, const TPlacement& anchor, const std::vector<TPlacement>& taken,
                     const TPlacement& area, int32_t step);

} // namespace zk
