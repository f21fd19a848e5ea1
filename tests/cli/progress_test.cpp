// How a batch's progress events are shown on standard error, in each style.
#include "app/cli_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korvane::app {
namespace {

// Plays one fixed batch through ProgressReport in each style and compares everything written. In
// the batch the first tweak succeeds, the second fails, and an Explorer restart follows as an
// extra item that raises the total from 2 to 3. shown builds a fresh report for each call, so no
// state passes between the tests.
const Json kEvents = Json::parse(R"json([
    {"id": "a", "index": 0, "total": 2, "status": "applying", "error": null},
    {"id": "a", "index": 0, "total": 2, "status": "done", "error": null},
    {"id": "b", "index": 1, "total": 2, "status": "applying", "error": null},
    {"id": "b", "index": 1, "total": 2, "status": "error", "error": "[b] registry: Set X: Access is denied. (os error 5)"},
    {"id": "__explorer_restart__", "index": 2, "total": 3, "status": "applying", "error": null},
    {"id": "__explorer_restart__", "index": 2, "total": 3, "status": "done", "error": null}
])json");

std::string shown(ProgressStyle style) {
    const tweaks::Catalogue catalogue(Json::parse(R"({"a": {"name": "Alpha"}, "b": {"name": "Beta"}})"));
    std::ostringstream err;
    ProgressReport report(err, style, catalogue, "applying");
    for (const Json& event : kEvents) report.event(event);
    report.finish();
    return err.str();
}

TEST(ProgressReport, PlainLinesNameEachFinishedItem) {
    // Applying events print nothing here. The number is index + 1, so index 0 of 2 gives [1/2],
    // and the total is that of the event itself.
    EXPECT_EQ(shown(ProgressStyle::Lines),
              "[1/2] Alpha: done\n"
              "[2/2] Beta: error - [b] registry: Set X: Access is denied. (os error 5)\n"
              "[3/3] Restart Explorer: done\n");
}

TEST(ProgressReport, BarShowsTheCurrentTweakAndKeepsErrorsAboveIt) {
    // The bar has 24 cells: 1 of 2 fills 12 and 2 of 3 fills 16. Each redraw starts with a
    // carriage return, so a shorter text needs spaces to wipe the longer one: 7 for "  Alpha", 18
    // for "  Restart Explorer".
    EXPECT_EQ(shown(ProgressStyle::Bar),
              "\r[------------------------] 0/2  Alpha"
              "\r[############------------] 1/2       "
              "\r[############------------] 1/2  Beta"
              "\rx Beta - [b] registry: Set X: Access is denied. (os error 5)\n"
              "\r[########################] 2/2"
              "\r[################--------] 2/3  Restart Explorer"
              "\r[########################] 3/3" + std::string(18, ' ') + "\n");
}

TEST(ProgressReport, JsonLinesCarryEachEventWhole) {
    std::istringstream lines(shown(ProgressStyle::JsonLines));
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_EQ(Json::parse(line), (Json{{"event", "tweak-progress"}, {"payload", kEvents[count]}}));
    }
    // The loop checks only the lines it finds; this catches events that were left out.
    EXPECT_EQ(count, kEvents.size());
}

}  // namespace
}  // namespace korvane::app
