// Windows only: the running processes from a Toolhelp snapshot.
#include <windows.h>
#include <tlhelp32.h>

#include "platform/system_reader.h"
#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

using win32::KernelHandle;

// Calls `visit(entry)` for every process of a fresh snapshot.
template <class Visit>
OsResult<void> for_each_process(Visit visit) {
    const KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return fail(os_error(GetLastError()));
    // Process32FirstW refuses an entry whose dwSize does not hold the structure's size, so it is
    // set before the first call.
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(snapshot.get(), &entry)) return fail(os_error(GetLastError()));
    do {
        visit(entry);
    } while (Process32NextW(snapshot.get(), &entry));
    return {};
}

// Empty when the process may not be queried (protected and system processes).
std::string exe_path_of(DWORD pid) {
    // The limited query right is all the path lookup needs, and more processes grant it than grant
    // full query access.
    const KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    // The size goes in as capacity in wide characters and comes back as the path's length without
    // the terminator, which the later resize cuts to. A 30-character path leaves 30 of the 32768.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) return {};
    path.resize(size);
    return win32::narrow(path);
}

}  // namespace

OsResult<std::vector<RunningProcess>> list_processes() {
    std::vector<RunningProcess> processes;
    // The path is looked up live, after the snapshot was taken, so a process that has ended since
    // may still be listed, with its id and name but an empty path.
    auto listed = for_each_process([&](const PROCESSENTRY32W& entry) {
        processes.push_back({entry.th32ProcessID, win32::narrow(entry.szExeFile), exe_path_of(entry.th32ProcessID)});
    });
    if (!listed) return fail(std::move(listed).error());
    return processes;
}

OsResult<std::vector<std::uint32_t>> list_process_ids() {
    std::vector<std::uint32_t> ids;
    // Takes ids straight from the snapshot and opens no process, which makes it cheaper than
    // list_processes.
    auto listed = for_each_process([&](const PROCESSENTRY32W& entry) { ids.push_back(entry.th32ProcessID); });
    if (!listed) return fail(std::move(listed).error());
    return ids;
}

}  // namespace korvane::platform
