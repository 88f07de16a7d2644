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

// What a window system's frame (title bar and borders) adds on each side of a window.
struct TFrameMargins {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TFrameMargins&) const = default;
};

// The placement pulled into Area with Frame around it: the frame's left and top at least the
// area's, its width and height at most the area's, its right and bottom inside it (the window
// moves back rather than shrinking further). Placement and result are the client's.
TPlacement ClampToArea(TPlacement placement, const TPlacement& area, const TFrameMargins& frame = {});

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
