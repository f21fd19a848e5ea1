// Simulated host only (Linux): the running processes from /proc.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/sim/errno_error.h"
#include "platform/system_reader.h"

namespace korvane::platform {
namespace {

// Lists processes by walking the numeric entries of /proc. The walk hands each id to a visitor,
// which either stores it as it is or looks up the executable path and a name for it. The name
// comes from the executable link when that can be read, otherwise from the command line, then from
// comm. Only a failure to open /proc fails the whole call.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::optional<std::uint32_t> pid_of(const char* entry_name) {
    const std::string_view name(entry_name);
    std::uint32_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number that fits 32 bits: "123" gives 123, while "self", "12a" and
    // "4294967296" give nothing.
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return pid;
}

// Calls `visit(pid)` for every process directory of /proc.
template <class Visit>
OsResult<void> for_each_pid(Visit visit) {
    const std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) return fail(sim::errno_error(errno, "/proc"));
    while (const dirent* entry = ::readdir(proc.get())) {
        // The process may end before the visitor reads its files, so a visitor has to cope with an
        // id that is already gone.
        if (const auto pid = pid_of(entry->d_name)) visit(*pid);
    }
    return {};
}

std::string exe_path_of(std::uint32_t pid) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : target.string();
}

// Without access to the executable link, the program name the process was started with.
std::string started_name_of(std::uint32_t pid) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    // Arguments are separated by NUL, so "/usr/bin/foo\0-x\0" yields "foo". Kernel threads have an
    // empty command line and fall through to comm.
    if (!first.empty()) return std::filesystem::path(first).filename().string();
    std::string comm;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
    return comm;
}

}  // namespace

OsResult<std::vector<RunningProcess>> list_processes() {
    std::vector<RunningProcess> processes;
    auto listed = for_each_pid([&](std::uint32_t pid) {
        RunningProcess process{pid, {}, exe_path_of(pid)};
        process.name = process.exe_path.empty() ? started_name_of(pid)
                                                : std::filesystem::path(process.exe_path).filename().string();
        if (!process.name.empty()) processes.push_back(std::move(process));  // empty: it has ended
    });
    if (!listed) return fail(std::move(listed).error());
    return processes;
}

OsResult<std::vector<std::uint32_t>> list_process_ids() {
    std::vector<std::uint32_t> ids;
    // No name is looked up, so this list can hold ids that list_processes drops.
    auto listed = for_each_pid([&](std::uint32_t pid) { ids.push_back(pid); });
    if (!listed) return fail(std::move(listed).error());
    return ids;
}

}  // namespace korvane::platform
