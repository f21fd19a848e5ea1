// No OS code: the size of the one window, in logical pixels, the same for every native window.
#pragma once

namespace korvane::shell {

inline constexpr int kInitialWidth = 1280;
inline constexpr int kInitialHeight = 800;
inline constexpr int kMinimumWidth = 1280;
inline constexpr int kMinimumHeight = 720;
// The window has no frame: a press this close to its outline resizes it (see resize_edge.h).
inline constexpr int kResizeBorder = 4;

}  // namespace korvane::shell
