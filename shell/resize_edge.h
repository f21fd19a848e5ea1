// No OS code: which edge of a frameless window a press resizes.
#pragma once

#include <optional>

namespace korvane::shell {

enum class Edge { NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast };

// The window has no frame, so a press within `border` pixels of its outline resizes it from that
// edge (a corner where two edges meet); nullopt inside. Coordinates are relative to the window.
std::optional<Edge> resize_edge(double x, double y, int width, int height, int border);

}  // namespace korvane::shell
