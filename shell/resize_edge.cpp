// No OS code: which edge of a frameless window a press resizes.
#include "shell/resize_edge.h"

namespace korvane::shell {

std::optional<Edge> resize_edge(double x, double y, int width, int height, int border) {
    const bool west = x < border;
    const bool east = x >= width - border;
    const bool north = y < border;
    const bool south = y >= height - border;
    if (north) return west ? Edge::NorthWest : east ? Edge::NorthEast : Edge::North;
    if (south) return west ? Edge::SouthWest : east ? Edge::SouthEast : Edge::South;
    if (west) return Edge::West;
    if (east) return Edge::East;
    return std::nullopt;
}

}  // namespace korvane::shell
