// No OS code: emptying a temporary folder without ever following a link out of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/os_error.h"

namespace korvane::platform {

// Windows' own temporary folder, %SystemRoot%\Temp (the simulated machine's Windows/Temp).
OsResult<std::filesystem::path> windows_temp_folder();

struct EmptiedFolder {
    std::uint64_t deleted = 0;  // files, links and folders removed
    std::uint64_t left = 0;     // entries that could not be removed (in use, access refused)
};

// Called with the path of each entry after the folder's listing named it and before it is opened;
// tests use it to change the folder at the worst moment.
using BeforeEntry = std::function<void(const std::filesystem::path& entry)>;

// Deletes what can be deleted inside `folder` and keeps the folder itself; what is in use or
// refused is passed over. Every entry is opened first as the entry itself, never what a link
// points to, and checked through what was opened: a symbolic link or junction (any reparse point
// on Windows) is deleted as the link and never entered, so what it points to keeps its files. A
// folder is walked through its open handle (Windows: held without delete sharing, so it can be
// neither renamed nor replaced meanwhile; the simulated host: a descriptor opened with O_NOFOLLOW,
// its entries reached relative to it), so a folder swapped for a link after the listing redirects
// nothing. Nesting deeper than 256 folders is left as it is. Fails only when `folder` cannot be
// opened; a `folder` that is itself a link is refused (file_error::link) and nothing is deleted.
OsResult<EmptiedFolder> empty_folder_in_place(const std::filesystem::path& folder, const BeforeEntry& before_entry = {});

}  // namespace korvane::platform
