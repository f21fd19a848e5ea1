// Windows only: K32EmptyWorkingSet over every process id but our own.
#include "platform/working_sets.h"

#include <windows.h>
#include <psapi.h>

#include "platform/system_reader.h"
#include "platform/win32/unique.h"

namespace korvane::platform {

// Goes through the listed process ids, asks Windows to empty each eligible working set and counts
// the successes.
std::uint64_t empty_other_working_sets() {
    const auto ids = list_process_ids();
    // Without a list the answer is 0, the same as when no process could be emptied.
    if (!ids) return 0;
    const DWORD self = GetCurrentProcessId();
    std::uint64_t emptied = 0;
    for (const std::uint32_t pid : *ids) {
        if (pid == self || pid == 0 || pid == 4) continue;
        // Closed at the end of each pass, so handles don't pile up.
        const win32::KernelHandle process(
            OpenProcess(PROCESS_SET_QUOTA | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (process && K32EmptyWorkingSet(process.get())) ++emptied;
    }
    return emptied;
}

}  // namespace korvane::platform
