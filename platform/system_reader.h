// No OS code: facts about the machine (operating system, processors, memory, volumes, processes).
// platform/win32 reads them from Win32; platform/sim from Linux and machine.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_error.h"

namespace korvane::platform {

struct OsVersionFacts {
    std::string name;                    // the family name: always "Windows"
    std::optional<std::string> version;  // "11 (22631)"; absent when the version key is unreadable
    std::optional<std::string> build;    // CurrentBuildNumber as written, e.g. "22631"
};

// From HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion: the major version is 11 from build
// 22000 on (the registry still says 10 there), else CurrentMajorVersionNumber (0 when missing).
OsVersionFacts read_os_version();

struct ProcessorFacts {
    std::uint32_t logical_count = 0;
    std::optional<std::string> brand;  // of the first logical processor
    std::uint64_t current_mhz = 0;     // of the first logical processor; 0 when unknown
};

ProcessorFacts read_processors();

struct MemoryStatus {
    std::uint64_t total_bytes = 0;      // ullTotalPhys
    std::uint64_t available_bytes = 0;  // ullAvailPhys

    std::uint64_t used_bytes() const { return total_bytes > available_bytes ? total_bytes - available_bytes : 0; }
};

OsResult<MemoryStatus> read_memory_status();

// The physical DNS host name.
std::optional<std::string> read_host_name();

// Time since the system started, sleep included (GetTickCount64).
std::uint64_t milliseconds_since_boot();

// One mount path of a fixed or removable volume. A volume with several mount paths gives one
// entry per path, each with the same label and sizes.
struct Volume {
    std::string label;  // may be empty
    std::string mount;  // "C:\", or a folder mount point such as "C:\mnt\data\"
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;  // all free bytes, not only those available to this user
};

// Every readable fixed or removable volume with a non-zero size, in the system's order.
std::vector<Volume> read_volumes();

struct RunningProcess {
    std::uint32_t pid = 0;
    std::string name;      // the executable's file name, e.g. "Game.exe"
    std::string exe_path;  // the full path; empty when the process may not be queried
};

OsResult<std::vector<RunningProcess>> list_processes();
// Cheaper than list_processes when only the ids are wanted.
OsResult<std::vector<std::uint32_t>> list_process_ids();

// The reader held in the shared state: memory figures and the process list, filled when built
// and refreshed on demand. Not thread-safe: its owner guards it with a mutex.
class SystemReader {
public:
    SystemReader();

    // A failed refresh keeps the figures of the last successful one.
    void refresh_memory();
    void refresh_processes();

    const MemoryStatus& memory() const { return memory_; }
    std::size_t process_count() const { return process_ids_.size(); }

private:
    MemoryStatus memory_;
    std::vector<std::uint32_t> process_ids_;
};

}  // namespace korvane::platform
