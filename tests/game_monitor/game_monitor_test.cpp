/*
 * Runs the game monitor against real processes and checks the exact events it sends. Tests launch
 * copies of a small sleeping program under a game's file name, start the fixture's monitor with a
 * short poll interval, and compare what the recording sink has collected. To expect an event, a
 * test waits for an event count; to expect silence, it sleeps through several polls and looks
 * again. The last test reaches the same monitor through the bridge's command table instead of
 * calling it directly.
 */
#include "services/game_monitor/game_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "core/bridge/command.h"
#include "platform/process.h"
#include "tests/support/recording_event_sink.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvane::services::game_monitor {
namespace {

using namespace std::chrono_literals;

// The test stand-in for PowerShell serves as a program that sleeps: copied under a game's name
// and told to write its process id, it looks like a running game to the monitor.
std::filesystem::path sleeper_program() {
#ifdef _WIN32
    std::wstring self(MAX_PATH, L'\0');
    // GetModuleFileNameW returns the length without the terminator, so the resize cuts the buffer
    // down to the path itself.
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return std::filesystem::path(self).parent_path() / "powershell.exe";
#else
    return KORVANE_FAKE_POWERSHELL;
#endif
}

// Owns the temporary folder, the program copied into it and the child process. It cannot be
// copied, because two owners would both end the process and delete the folder.
class RunningGame {
public:
    explicit RunningGame(const std::string& file_name) {
        std::random_device device;
        // Two random numbers keep the folders apart, so two games in one test never read each
        // other's pid file.
        folder_ = std::filesystem::temp_directory_path() /
                  ("korvane-game-" + std::to_string(device()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(folder_);
        const auto program = folder_ / file_name;
        std::filesystem::copy_file(sleeper_program(), program);
        const auto pid_file = folder_ / "pid";
        // Both directives travel in one argument, parted by a newline. The sleep has to outlast
        // the test, because end() is what should stop the process.
        const std::vector<std::string> script = {"fake:pid-file=" + pid_file.string() + "\nfake:sleep=120"};
        auto started = platform::ChildProcess::start(program.string(), script);
        if (!started) throw std::runtime_error("cannot start " + program.string() + ": " + started.error().message);
        child_.emplace(std::move(started).value());
        pid_ = read_pid(pid_file);
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;
    ~RunningGame() {
        // The process must be gone before its folder is removed: Windows does not delete the file
        // of a running program.
        end();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Keeps its value after end(), which the tests need when they compare events once the game is
    // over.
    std::uint32_t pid() const { return pid_; }
    void end() {
        // A test may end a game early and the destructor then calls end() again; the empty
        // optional makes that second call do nothing.
        if (!child_) return;
        (void)child_->terminate();
        (void)child_->wait();
        child_.reset();
    }

private:
    // The process writes its id once it runs; until then the file is missing or empty.
    static std::uint32_t read_pid(const std::filesystem::path& file) {
        // 500 attempts 20 ms apart give the process about 10 seconds to write its id.
        for (int attempt = 0; attempt < 500; ++attempt) {
            std::uint32_t pid = 0;
            if (std::ifstream(file) >> pid) return pid;
            std::this_thread::sleep_for(20ms);
        }
        throw std::runtime_error("the game never started");
    }

    std::filesystem::path folder_;
    std::optional<platform::ChildProcess> child_;
    std::uint32_t pid_ = 0;
};

constexpr auto kTestPoll = 100ms;

class GameMonitorTest : public ::testing::Test {
protected:
    // Waits until `count` events have arrived (or a generous limit passes), then answers them all.
    std::vector<Json> events_after(std::size_t count) {
        // Gives up after about 10 seconds without failing the test. The answer may then hold fewer
        // than `count` events, so the caller has to check the size or the contents.
        for (int attempt = 0; attempt < 500 && sink_.events().size() < count; ++attempt) {
            std::this_thread::sleep_for(20ms);
        }
        return sink_.events();
    }
    // Several poll intervals, so that a monitor that would send more has had the chance.
    static void let_monitors_poll() { std::this_thread::sleep_for(kTestPoll * 6); }

    static Json started(const std::string& name, std::uint32_t pid) {
        return Json{{"event", "game-started"}, {"payload", {{"name", name}, {"pid", pid}}}};
    }
    static Json stopped() { return Json{{"event", "game-stopped"}, {"payload", nullptr}}; }

    testing::RecordingEventSink sink_;
    GameMonitor monitor_{sink_};  // stops and waits for its threads before the sink goes
};

TEST_F(GameMonitorTest, RunningGameIsReportedOnceByItsLowerCaseName) {
    RunningGame game("Game.exe");
    ASSERT_TRUE(monitor_.start({"Game.exe"}, kTestPoll));
    events_after(1);
    let_monitors_poll();
    // Comparing the whole list also catches a second report of the same game, which a check of the
    // first event alone would miss.
    EXPECT_EQ(sink_.events(), std::vector<Json>{started("game.exe", game.pid())});
}

TEST_F(GameMonitorTest, TwoListedGamesGiveOneStartAndOneStopAfterBothEnd) {
    RunningGame game("Game.exe");
    RunningGame other("Other.exe");
    ASSERT_TRUE(monitor_.start({"game.exe", "OTHER.EXE"}, kTestPoll));
    // Both processes had written their ids before the monitor started, so this single event
    // already stands for the two of them.
    ASSERT_EQ(events_after(1).size(), 1u);
    game.end();
    let_monitors_poll();
    EXPECT_EQ(sink_.events().size(), 1u) << "one game still runs";
    other.end();
    const auto events = events_after(2);
    let_monitors_poll();
    ASSERT_EQ(sink_.events().size(), 2u);
    // Only the event's type is checked: which of the two games is named depends on the order of
    // the process list.
    EXPECT_EQ(events[0]["event"], "game-started");
    EXPECT_EQ(events[1], stopped());
}

TEST_F(GameMonitorTest, SecondStartIsIgnoredWhileOneRuns) {
    RunningGame game("Game.exe");
    RunningGame other("Other.exe");
    ASSERT_TRUE(monitor_.start({"Game.exe"}, kTestPoll));
    // The refused call must also leave the first list in force. If its list were taken over,
    // Other.exe would keep the watch going and no stop would arrive below.
    EXPECT_FALSE(monitor_.start({"Game.exe", "Other.exe"}, kTestPoll));
    events_after(1);
    game.end();
    events_after(2);
    let_monitors_poll();
    // Other.exe still runs, but only the first list counts.
    EXPECT_EQ(sink_.events(), (std::vector<Json>{started("game.exe", game.pid()), stopped()}));
}

// A stop and a start within one poll interval: the old monitor must not run on beside the new
// one, or the game's end would be reported twice.
TEST_F(GameMonitorTest, StopThenStartWithinOnePollLeavesOneMonitor) {
    RunningGame game("Game.exe");
    // The longer interval of 300 ms leaves room for the stop and the start to fall between two
    // polls. The 600 ms wait at the end still spans two such intervals.
    ASSERT_TRUE(monitor_.start({"Game.exe"}, kTestPoll * 3));
    ASSERT_EQ(events_after(1).size(), 1u);
    monitor_.stop();
    ASSERT_TRUE(monitor_.start({"Game.exe"}, kTestPoll * 3));
    // The new monitor knows nothing of what the old one reported, so the game that is still
    // running is announced a second time.
    ASSERT_EQ(events_after(2).size(), 2u);
    game.end();
    events_after(3);
    let_monitors_poll();
    EXPECT_EQ(sink_.events(),
              (std::vector<Json>{started("game.exe", game.pid()), started("game.exe", game.pid()), stopped()}));
}

TEST_F(GameMonitorTest, StopWithoutMonitorChangesNothing) {
    // Stopping with nothing running must return, and must not keep the following start from
    // working.
    monitor_.stop();
    RunningGame game("Game.exe");
    ASSERT_TRUE(monitor_.start({"Game.exe"}, kTestPoll));
    EXPECT_EQ(events_after(1), std::vector<Json>{started("game.exe", game.pid())});
}

TEST_F(GameMonitorTest, CommandsStartAtOnceAndStop) {
    RunningGame game("Game.exe");
    bridge::ServiceStates states{monitor_};
    bridge::Context context{sink_, states};
    // Follows a command's two steps: prepare checks the arguments, and run does the work. A
    // refusal in prepare comes back as a failed Reply, so the test reads both kinds of failure in
    // the same way.
    const auto run = [&](std::string_view name, const Json& args) {
        const bridge::CommandSpec* spec = bridge::find_command(bridge::command_table(), name);
        if (spec == nullptr) return Reply(fail(std::string("no command")));
        auto prepared = spec->prepare(args, context);
        if (!prepared) return Reply(fail(prepared.error()));
        return prepared->run();
    };
    EXPECT_EQ(bridge::find_command(bridge::command_table(), "start_game_monitor")->kind, bridge::CommandKind::Task);
    const Reply missing = run("start_game_monitor", Json::object());
    ASSERT_FALSE(missing);
    // rfind from position 0 tests only the beginning, so the detail after the colon may change
    // freely.
    EXPECT_EQ(missing.error().rfind("invalid args `games` for command `start_game_monitor`: ", 0), 0u);

    const Reply start = run("start_game_monitor", Json{{"games", {"Game.exe"}}});
    ASSERT_TRUE(start);
    EXPECT_EQ(start.value(), Json(nullptr));
    EXPECT_EQ(events_after(1), std::vector<Json>{started("game.exe", game.pid())});
    const Reply stop = run("stop_game_monitor", Json::object());
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop.value(), Json(nullptr));
    // The game ends only after the stop command, so a monitor that was still polling would add a
    // game-stopped event here.
    game.end();
    let_monitors_poll();
    EXPECT_EQ(sink_.events().size(), 1u) << "a stopped monitor reports nothing more";
}

}  // namespace
}  // namespace korvane::services::game_monitor
