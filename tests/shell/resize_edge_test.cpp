/*
 * Checks which window edge or corner resize_edge picks for a press position, and that the interior
 * gives none.
 */
#include "shell/resize_edge.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvane::shell {
namespace {

TEST(ResizeEdge, ThePressPositionPicksTheEdgeOrCorner) {
    struct Case {
        double x, y;
        std::optional<Edge> edge;
    };
    // A 100 x 50 window with a 4 px border.
    const Case cases[] = {
        {0, 0, Edge::NorthWest},  {50, 0, Edge::North},     {99, 0, Edge::NorthEast},   {0, 25, Edge::West},
        {99, 25, Edge::East},     {0, 49, Edge::SouthWest}, {50, 49, Edge::South},      {99, 49, Edge::SouthEast},
        {3.9, 25, Edge::West},    {96, 25, Edge::East},     {50, 46, Edge::South},      {4, 4, std::nullopt},
        {95.9, 45.9, std::nullopt}, {50, 25, std::nullopt},
    };
    // With width 100 and border 4, x = 3.9 is West and x = 96 is East, while 4 and 95.9 are
    // inside. Where two borders meet, the corner wins.
    for (const Case& c : cases) {
        EXPECT_EQ(resize_edge(c.x, c.y, 100, 50, 4), c.edge) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace korvane::shell
