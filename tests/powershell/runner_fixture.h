// Points the PowerShell runner at the test stand-in (tests/programs/fake_powershell) with a
// journal of its runs, and tells whether a process the stand-in reported is still alive.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "tests/support/fake_powershell.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace korvane::powershell {

class PowerShellRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device device;
        dir_ = std::filesystem::temp_directory_path() /
               ("korvane-ps-" + std::to_string(device()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(dir_);
        set_environment("KORVANE_FAKE_PS_JOURNAL", (dir_ / "journal.jsonl").string());
#ifdef KORVANE_SIMULATED_HOST
        set_environment("KORVANE_SIM_POWERSHELL", KORVANE_FAKE_POWERSHELL);
#else
        platform::override_powershell_path(testing::fake_powershell_path());
#endif
    }

    void TearDown() override {
        platform::override_powershell_path(std::nullopt);
        set_environment("KORVANE_FAKE_PS_JOURNAL", "");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Every run the stand-in recorded, in order: {"args": [...], "script": "..."}.
    std::vector<nlohmann::json> journal() const {
        std::vector<nlohmann::json> runs;
        std::ifstream in(dir_ / "journal.jsonl", std::ios::binary);
        for (std::string line; std::getline(in, line);) runs.push_back(nlohmann::json::parse(line));
        return runs;
    }

    // A script line that makes the stand-in write its process id to a file of this test.
    std::string pid_file_line() const { return "fake:pid-file=" + (dir_ / "pid").string() + "\n"; }
    // A script line that makes the stand-in start a copy of itself that holds its output pipes
    // and sleeps `seconds`; the copy's id goes to a file of this test.
    std::string spawn_line(int seconds) const {
        return "fake:spawn=" + std::to_string(seconds) + "|" + (dir_ / "child-pid").string() + "\n";
    }

    unsigned long recorded_pid(const char* file = "pid") const {
        unsigned long pid = 0;
        std::ifstream(dir_ / file) >> pid;
        return pid;
    }
    // The id the started copy wrote, once it has (it starts on its own time).
    unsigned long spawned_pid() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        unsigned long pid = 0;
        while ((pid = recorded_pid("child-pid")) == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return pid;
    }
    // Whether the process is still there after a grace period for its ending to complete.
    static bool still_running_after_grace(unsigned long pid) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (process_is_running(pid) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return process_is_running(pid);
    }
    static void end_process(unsigned long pid) {
#ifdef _WIN32
        const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
        if (process == nullptr) return;
        TerminateProcess(process, 1);
        CloseHandle(process);
#else
        ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
    }

    static bool process_is_running(unsigned long pid) {
#ifdef _WIN32
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
        if (process == nullptr) return false;
        const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        CloseHandle(process);
        return running;
#else
        // A zombie still counts: the runner must also have reaped what it ended.
        return ::kill(static_cast<pid_t>(pid), 0) == 0;
#endif
    }

    // An empty value removes the variable.
    static void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
        _putenv_s(name, value.c_str());
#else
        if (value.empty()) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value.c_str(), 1);
        }
#endif
    }

private:
    std::filesystem::path dir_;
};

}  // namespace korvane::powershell
