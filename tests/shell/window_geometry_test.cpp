// Fitting the window to common screens: the start and minimum sizes scaled for the monitor's DPI
// and held to its work area, and the maximised window leaving an auto-hiding taskbar reachable.
#include "shell/window_geometry.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

TEST(WindowGeometry, StartAndMinimumSizesFitTheWorkAreaOfCommonScreens) {
    struct Case {
        const char* screen;
        PixelRect work_area;
        int dpi;
        PixelRect start;
        PixelSize minimum;
    };
    const Case cases[] = {
        // 1920x1200 and 1920x1080 design sizes do not fit: both give way to the 1008 rows left.
        {"1920x1080 at 150 %, taskbar 72 px", {0, 0, 1920, 1008}, 144, {0, 0, 1920, 1008}, {1920, 1008}},
        {"1366x768 at 100 %, taskbar 40 px", {0, 0, 1366, 728}, 96, {43, 0, 1323, 728}, {1280, 720}},
        {"1920x1080 at 100 %", {0, 0, 1920, 1040}, 96, {320, 120, 1600, 920}, {1280, 720}},
        {"1920x1080 at 125 %", {0, 0, 1920, 1030}, 120, {160, 15, 1760, 1015}, {1600, 900}},
        {"2560x1440 at 125 %", {0, 0, 2560, 1392}, 120, {480, 196, 2080, 1196}, {1600, 900}},
        {"3840x2160 at 200 %", {0, 0, 3840, 2080}, 192, {640, 240, 3200, 1840}, {2560, 1440}},
        {"1280x720 at 100 %, taskbar on the left", {62, 0, 1280, 720}, 96, {62, 0, 1280, 720}, {1218, 720}},
        {"second monitor left of the first", {-1920, 0, 0, 1040}, 96, {-1600, 120, -320, 920}, {1280, 720}},
        {"unknown DPI reads as 100 %", {0, 0, 1920, 1040}, 0, {320, 120, 1600, 920}, {1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const WindowPlacement placement = fit_to_work_area(c.work_area, c.dpi);
        EXPECT_EQ(placement.start, c.start);
        EXPECT_EQ(placement.minimum, c.minimum);
        // Whatever the screen, the window opens whole on it and can be as small as it opens.
        EXPECT_GE(placement.start.left, c.work_area.left);
        EXPECT_GE(placement.start.top, c.work_area.top);
        EXPECT_LE(placement.start.right, c.work_area.right);
        EXPECT_LE(placement.start.bottom, c.work_area.bottom);
        EXPECT_LE(placement.minimum.width, placement.start.width());
        EXPECT_LE(placement.minimum.height, placement.start.height());
    }
}

TEST(WindowGeometry, MaximisedWindowStaysOffTheEdgesOfAutoHidingTaskbars) {
    const PixelRect monitor{0, 0, 1920, 1080};  // an auto-hiding taskbar leaves the whole monitor
    struct Case {
        const char* taskbar;
        PixelRect work_area;
        AutoHideEdges auto_hide;
        PixelRect client;
    };
    const Case cases[] = {
        {"docked at the bottom", {0, 0, 1920, 1040}, {}, {0, 0, 1920, 1040}},
        {"auto-hide at the bottom", monitor, {.bottom = true}, {0, 0, 1920, 1078}},
        {"auto-hide at the top", monitor, {.top = true}, {0, 2, 1920, 1080}},
        {"auto-hide on the left and right", monitor, {.left = true, .right = true}, {2, 0, 1918, 1080}},
        {"second monitor, auto-hide at the bottom", {1920, 0, 4480, 1440}, {.bottom = true}, {1920, 0, 4480, 1438}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taskbar);
        EXPECT_EQ(maximised_client_area(c.work_area, c.auto_hide), c.client);
    }
}

}  // namespace
}  // namespace korvane::shell
