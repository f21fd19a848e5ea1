// No OS code: the size of the one window, the same for every native window, and how it is fitted
// to the screen it opens on.
#pragma once

namespace korvane::shell {

// In logical pixels (96 per inch).
inline constexpr int kInitialWidth = 1280;
inline constexpr int kInitialHeight = 800;
inline constexpr int kMinimumWidth = 1280;
inline constexpr int kMinimumHeight = 720;
// The window has no frame: a press this close to its outline resizes it (see resize_edge.h).
inline constexpr int kResizeBorder = 4;
inline constexpr int kLogicalDpi = 96;

// A rectangle in physical pixels, right and bottom exclusive (as Windows' RECT).
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct WindowPlacement {
    PixelRect start;      // where the window opens: centred in the work area
    PixelSize minimum;    // the smallest size the user can drag it to
    bool operator==(const WindowPlacement&) const = default;
};

// The start and minimum sizes scaled to `dpi` and held to the monitor's work area (the screen
// without the taskbar): on a screen smaller than the design size both give way to it, so the
// whole window, title bar and edges included, is always on the screen.
WindowPlacement fit_to_work_area(const PixelRect& work_area, int dpi);

// Edges of a monitor where an auto-hiding taskbar sits.
struct AutoHideEdges {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};

// The client area of the maximised frameless window: the monitor's work area, pulled in by a
// couple of pixels on each edge with an auto-hiding taskbar, so that the pointer can still reach
// that edge and bring the taskbar up (a window covering the whole monitor counts as full screen,
// and the taskbar then stays hidden).
PixelRect maximised_client_area(const PixelRect& work_area, const AutoHideEdges& auto_hide);

// How far the maximised window stays off an auto-hiding taskbar's edge.
inline constexpr int kAutoHideReach = 2;

}  // namespace korvane::shell
