/*
 * Checks how successive process lists become start and stop events, using made-up processes,
 * without threads or waiting. Each observe call plays the part of one poll, and the watch
 * remembers what it has reported, so the order of the calls within a test matters.
 */
#include "services/game_monitor/game_watch.h"

#include <gtest/gtest.h>

namespace korvane::services::game_monitor {
namespace {

using platform::RunningProcess;

// The middle field stays empty, so a match can come only from the path.
RunningProcess process(std::uint32_t pid, std::string path) { return RunningProcess{pid, {}, std::move(path)}; }

// Turns an event into short text, with \"none\" for no event, so that expectations are plain
// strings.
std::string describe(const std::optional<GameEvent>& event) {
    if (!event) return "none";
    if (const auto* started = std::get_if<GameStarted>(&*event)) {
        return "started " + started->name + " " + std::to_string(started->pid);
    }
    return "stopped";
}

TEST(GameWatch, MatchesTheExecutableFileNameInAnyCase) {
    const struct {
        const char* listed;
        const char* path;
        const char* reported;
    } cases[] = {
        {"Game.exe", "C:\\Games\\Game.exe", "started game.exe 7"},
        {"Game.exe", "C:\\Games\\GAME.EXE", "started game.exe 7"},
        {"GAME.EXE", "/tmp/korvane/game.exe", "started game.exe 7"},
        {"Game.exe", "D:/Steam/game.exe", "started game.exe 7"},
        {"Game.exe", "Game.exe", "started game.exe 7"},
        {"\xC3\x89LITE.exe", "C:\\Games\\\xC3\xA9lite.EXE", "started \xC3\xA9lite.exe 7"},  // ÉLITE / élite
        {"Game.exe", "C:\\Game.exe\\launcher.exe", "none"},
        {"Game.exe", "C:\\Games\\Game.exe.bak", "none"},
        {"Game.exe", "", "none"},
        {"", "", "none"},  // an unreadable path is nobody's game
    };
    // Each row gets a new watch; with a shared one, the start reported for one row would silence
    // the next.
    for (const auto& c : cases) {
        GameWatch watch({c.listed});
        EXPECT_EQ(describe(watch.observe({process(7, c.path)})), c.reported) << c.listed << " / " << c.path;
    }
}

TEST(GameWatch, TracksOneGameUntilNoListedGameRuns) {
    GameWatch watch({"a.exe", "B.exe"});
    const auto a = process(10, "C:\\a.exe");
    const auto b = process(20, "C:\\b.exe");
    const auto other = process(30, "C:\\Windows\\explorer.exe");
    // The first listed game in the table's order is the one reported.
    EXPECT_EQ(describe(watch.observe({other, b, a})), "started b.exe 20");
    // The game is already reported, so an unchanged list gives nothing.
    EXPECT_EQ(describe(watch.observe({other, b, a})), "none");
    EXPECT_EQ(describe(watch.observe({other, a})), "none");  // b ended, a still runs
    EXPECT_EQ(describe(watch.observe({other})), "stopped");
    EXPECT_EQ(describe(watch.observe({other})), "none");
    // The stop cleared the watch, so a listed game counts as new again.
    EXPECT_EQ(describe(watch.observe({a})), "started a.exe 10");  // started again later
}

TEST(GameWatch, EmptyListNeverReports) {
    GameWatch watch({});
    EXPECT_EQ(describe(watch.observe({process(1, "C:\\Game.exe"), process(2, "")})), "none");
}

}  // namespace
}  // namespace korvane::services::game_monitor
