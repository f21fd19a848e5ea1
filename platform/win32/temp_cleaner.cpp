// Windows only: emptying a folder through handles opened as the entries themselves
// (FILE_FLAG_OPEN_REPARSE_POINT), each checked and deleted through its own handle.
#include "platform/temp_cleaner.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/win32/unique.h"

namespace korvane::platform {
namespace fs = std::filesystem;
namespace {

using win32::KernelHandle;

constexpr int kMaxFolderDepth = 256;
// FILE_DISPOSITION_INFO_EX's flags (Windows 10 1809 and later): delete at once, even read-only.
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

struct DispositionInfoEx {
    DWORD Flags;
};

// Opens the entry itself: a reparse point is opened as the link, never what it points to. A folder
// is held without delete sharing, so that while it is walked nobody can rename, delete or replace
// it (and so redirect the names below it); a file shares everything, as a deleter should.
KernelHandle open_entry(const fs::path& path, bool folder) {
    const DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | (folder ? FILE_LIST_DIRECTORY : 0);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (folder ? 0 : FILE_SHARE_DELETE);
    return KernelHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Marks the opened entry for deletion: it goes when its last handle closes (a folder only when
// empty). A read-only file loses the attribute first when the newer call is not there.
bool delete_by_handle(HANDLE handle, DWORD attributes) {
    DispositionInfoEx ex{kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly};
    if (SetFileInformationByHandle(handle, kFileDispositionInfoEx, &ex, sizeof ex)) return true;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) basic.FileAttributes &= ~FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return false;
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

struct Listed {
    std::wstring name;
    DWORD attributes;
};

// The entries of the opened folder, listed through its handle.
std::vector<Listed> entries_in(HANDLE folder) {
    std::vector<Listed> entries;
    alignas(8) std::byte buffer[64 * 1024];
    FILE_INFO_BY_HANDLE_CLASS which = FileFullDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, which, buffer, sizeof buffer)) {
        which = FileFullDirectoryInfo;
        for (std::size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + offset);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({std::move(name), entry->FileAttributes});
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
    return entries;
}

struct Walk {
    const BeforeEntry& before_entry;
    EmptiedFolder counts;

    // Empties the folder held open by `folder` (at `path`, whose every folder from the top is held
    // the same way, so the path names exactly the held folders).
    void empty(HANDLE folder, const fs::path& path, int depth) {
        for (const Listed& listed : entries_in(folder)) {
            const fs::path entry = path / listed.name;
            if (before_entry) before_entry(entry);
            // The listing says what to open it as; what was opened says what it is now.
            const bool listed_folder = (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                       (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
            KernelHandle handle = open_entry(entry, listed_folder);
            BY_HANDLE_FILE_INFORMATION information{};
            if (!handle || !GetFileInformationByHandle(handle.get(), &information)) {
                const DWORD error = GetLastError();
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ++counts.left;
                continue;
            }
            const DWORD attributes = information.dwFileAttributes;
            const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (is_folder && !link && !listed_folder) {
                // A file swapped for a folder since the listing: not opened for walking; next time.
                ++counts.left;
                continue;
            }
            if (is_folder && !link) {
                if (depth >= kMaxFolderDepth) {
                    ++counts.left;
                    continue;
                }
                empty(handle.get(), entry, depth + 1);
            }
            // A link (file or folder) is deleted as itself, never entered.
            const bool marked = delete_by_handle(handle.get(), attributes);
            // The deletion happens at close; a folder that kept something refuses at once.
            marked ? ++counts.deleted : ++counts.left;
        }
    }
};

}  // namespace

OsResult<fs::path> windows_temp_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return fail(os_error(length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW));
    return fs::path(std::wstring(buffer, length)) / L"Temp";
}

OsResult<EmptiedFolder> empty_folder_in_place(const fs::path& folder, const BeforeEntry& before_entry) {
    // The folder itself is kept: opened without DELETE, but held against rename all the same.
    const KernelHandle top(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!top) return fail(os_error(GetLastError()));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(top.get(), &information)) return fail(os_error(GetLastError()));
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return fail(file_error::link(folder));
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail(os_error(ERROR_DIRECTORY));
    Walk walk{before_entry, {}};
    walk.empty(top.get(), folder, 0);
    return walk.counts;
}

}  // namespace korvane::platform
