// No OS code: fitting the window to the screen it opens on.
#include "shell/window_geometry.h"

#include <algorithm>

namespace korvane::shell {
namespace {

// Turns logical sizes into physical pixels, caps them to the work area and centres the result
// there. A maximised window skips the scaling and takes the work area itself, less a strip at each
// flagged edge.
int scaled(int logical, int dpi) {
    if (dpi <= 0) dpi = kLogicalDpi;
    // Rounded to the nearest pixel, as the system scales.
    return static_cast<int>((static_cast<long long>(logical) * dpi + kLogicalDpi / 2) / kLogicalDpi);
}

}  // namespace

WindowPlacement fit_to_work_area(const PixelRect& work_area, int dpi) {
    // At least 1, so an empty or inverted work area still gives a positive size.
    const int room_width = std::max(work_area.width(), 1);
    const int room_height = std::max(work_area.height(), 1);
    // At 144 dpi, 1280 becomes 1920; a work area 1600 wide holds it to 1600, leaving no side
    // margin.
    const int width = std::min(scaled(kInitialWidth, dpi), room_width);
    const int height = std::min(scaled(kInitialHeight, dpi), room_height);
    const int left = work_area.left + (room_width - width) / 2;
    const int top = work_area.top + (room_height - height) / 2;
    return WindowPlacement{
        PixelRect{left, top, left + width, top + height},
        PixelSize{std::min(scaled(kMinimumWidth, dpi), room_width), std::min(scaled(kMinimumHeight, dpi), room_height)},
    };
}

PixelRect maximised_client_area(const PixelRect& work_area, const AutoHideEdges& auto_hide) {
    PixelRect area = work_area;
    if (auto_hide.left) area.left += kAutoHideReach;
    if (auto_hide.top) area.top += kAutoHideReach;
    if (auto_hide.right) area.right -= kAutoHideReach;
    if (auto_hide.bottom) area.bottom -= kAutoHideReach;
    return area;
}

}  // namespace korvane::shell
