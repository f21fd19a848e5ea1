// A PowerShell that never exits: each form of the runner ends it at its limit together with every
// process it started, so nothing of its process group is left running afterwards.
//
// The stand-in is a shell script that ignores the polite signals, starts a subshell that starts a
// sleeper of its own, and then loops forever.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/powershell/runner.h"

namespace korvane::powershell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Process ids of the group whose leader is `group`, zombies left out: a process ended by the
// runner whose parent was ended too is reaped by init, which may take its time in a container.
std::vector<long> living_members(long group) {
    std::vector<long> members;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (comm) state ppid pgrp ...": the command name may hold spaces and brackets.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        long process_group = 0;
        std::istringstream fields(stat.substr(close + 1));
        fields >> state >> parent >> process_group;
        if (process_group == group && state != 'Z') members.push_back(std::stol(name));
    }
    return members;
}

class PowerShellHangTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        dir_ = fs::temp_directory_path() / ("korvane-hang-" + std::to_string(device()) + std::to_string(device()));
        fs::create_directories(dir_);
        const fs::path stand_in = dir_ / "powershell";
        std::ofstream(stand_in) << "#!/bin/sh\n"
                                   "trap '' TERM INT HUP\n"
                                   "echo $$ > '" + (dir_ / "leader").string() + ".tmp'\n"
                                   "mv '" + (dir_ / "leader").string() + ".tmp' '" + (dir_ / "leader").string() + "'\n"
                                   "( trap '' TERM INT HUP; sleep 600 & while :; do sleep 1; done ) &\n"
                                   "while :; do sleep 1; done\n";
        fs::permissions(stand_in, fs::perms::owner_all);
        ::setenv("KORVANE_SIM_POWERSHELL", stand_in.c_str(), 1);
    }

    void TearDown() override {
        // Whatever a failed run left behind goes now, so later tests start clean.
        if (const long group = leader(); group > 0 && !living_members(group).empty()) {
            ::kill(static_cast<pid_t>(-group), SIGKILL);
        }
        ::unsetenv("KORVANE_SIM_POWERSHELL");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The stand-in's process id, which names its group; 0 until it has written it.
    long leader() const {
        long pid = 0;
        std::ifstream(dir_ / "leader") >> pid;
        return pid;
    }

    // The group's living members once `grace` has passed or none is left.
    std::vector<long> survivors_after(long group, std::chrono::milliseconds grace) const {
        const auto until = Clock::now() + grace;
        std::vector<long> left = living_members(group);
        while (!left.empty() && Clock::now() < until) {
            std::this_thread::sleep_for(50ms);
            left = living_members(group);
        }
        return left;
    }

private:
    fs::path dir_;
};

TEST_F(PowerShellHangTest, MainFormEndsTheWholeProcessTreeAtItsTimeOut) {
    const auto started = Clock::now();
    const auto result = run_script("Start-Sleep -Seconds 86400", "hang", 1);
    const auto elapsed = Clock::now() - started;

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "[hang] timed out after 1 seconds");
    EXPECT_LT(elapsed, 10s);
    const long group = leader();
    ASSERT_GT(group, 0) << "the stand-in never started";
    // run_script has already waited for the leader; the rest got the same SIGKILL.
    EXPECT_EQ(survivors_after(group, 3000ms), std::vector<long>{});
}

TEST_F(PowerShellHangTest, BoundedFormEndsTheWholeProcessTreeAfterGivingUp) {
    EXPECT_EQ(run_script_bounded("Start-Sleep -Seconds 86400", 1s), std::nullopt);

    // The run's own thread ends the script within a poll interval of the caller giving up.
    long group = 0;
    const auto until = Clock::now() + 5s;
    while ((group = leader()) == 0 && Clock::now() < until) std::this_thread::sleep_for(50ms);
    ASSERT_GT(group, 0) << "the stand-in never started";
    EXPECT_EQ(survivors_after(group, 5000ms), std::vector<long>{});
}

}  // namespace
}  // namespace korvane::powershell
