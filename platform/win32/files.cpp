// Windows only: files through the wide Win32 file API.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace fs = std::filesystem;
namespace {

using win32::KernelHandle;

constexpr int kTempNameAttempts = 100;
constexpr int kSetAsideAttempts = 16;
// 64 random bits: a name nobody can have put there in advance.
constexpr std::size_t kRandomNameBytes = 8;
constexpr DWORD kMaxChunk = 1u << 30;

// Deletes the temporary file on every early return; kept once it has been moved into place.
class TempFileGuard {
public:
    explicit TempFileGuard(fs::path path) : path_(std::move(path)) {}
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard() {
        if (!committed_) DeleteFileW(path_.c_str());
    }
    void commit() { committed_ = true; }

private:
    fs::path path_;
    bool committed_ = false;
};

OsError last_error() { return os_error(GetLastError()); }

bool is_folder(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// One folder, its parent already there; an existing folder counts as made.
OsResult<void> make_folder(const fs::path& folder) {
    if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && is_folder(folder)) return {};
    return fail(os_error(error));
}

OsResult<void> write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kMaxChunk));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return fail(last_error());
        bytes.remove_prefix(written);
    }
    return {};
}

// The folder a file is in, "." for a bare name.
fs::path folder_of(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(L".") : parent;
}

// Opens the folder itself, never what a reparse point in its place points to, and holds it
// without delete sharing: while the handle is open nobody can rename, delete or replace the folder
// (a junction cannot take its place). With `refuse_link`, a reparse point in its place (a symbolic
// link, a junction, a mount point) is refused.
OsResult<KernelHandle> open_folder(const fs::path& folder, bool refuse_link) {
    KernelHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
        const DWORD error = GetLastError();
        return fail(os_error(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information)) return fail(last_error());
    if (refuse_link && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fail(file_error::link(folder));
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail(os_error(ERROR_PATH_NOT_FOUND));
    return handle;
}

// The bytes behind `handle`, a disk file of `size` bytes when opened, at most `max_bytes` of them.
OsResult<std::string> read_capped(HANDLE handle, const fs::path& file, std::size_t max_bytes, unsigned long long size) {
    if (size > max_bytes) return fail(file_error::too_large(file, max_bytes));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        // One byte past the cap is enough to know that the file has grown past it.
        const std::size_t room = max_bytes - bytes.size();
        const DWORD want = static_cast<DWORD>(room < sizeof buffer ? room + 1 : sizeof buffer);
        DWORD count = 0;
        if (!ReadFile(handle, buffer, want, &count, nullptr)) return fail(last_error());
        if (count == 0) return bytes;
        if (count > room) return fail(file_error::too_large(file, max_bytes));
        bytes.append(buffer, count);
    }
}

unsigned long long size_of(const BY_HANDLE_FILE_INFORMATION& information) {
    return (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
}

// A name beside `file` ending in `<16 random hex digits><suffix>`, after `prefix`.
OsResult<fs::path> random_name_beside(const fs::path& file, const std::wstring& prefix, std::string_view suffix) {
    auto random = random_hex(kRandomNameBytes);
    if (!random) return fail(std::move(random).error());
    return folder_of(file) / (prefix + win32::widen(*random) + win32::widen(suffix));
}

// Creates a new file beside the target under a random name; never an existing name, never
// through a link that another program put under that name (CREATE_NEW fails on any entry).
OsResult<HANDLE> create_temp_beside(const fs::path& target, fs::path& temp) {
    for (int attempt = 1;; ++attempt) {
        auto name = random_name_beside(target, target.filename().wstring() + L".", ".tmp");
        if (!name) return fail(std::move(name).error());
        temp = std::move(*name);
        const HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        const DWORD error = GetLastError();
        const bool name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        if (!name_taken || attempt == kTempNameAttempts) return fail(os_error(error));
    }
}

// About a second in all: longer than a scanner's look at a small file, short enough for a
// command the user is waiting on.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryPauseMs = 50;

OsResult<void> replace_beside(const fs::path& file, std::string_view bytes) {
    fs::path temp;
    const auto created = create_temp_beside(file, temp);
    if (!created) return fail(created.error());
    TempFileGuard guard(temp);  // declared before the handle: closed first, then deleted
    KernelHandle handle(*created);

    if (auto written = write_all(handle.get(), bytes); !written) return written;
    if (!FlushFileBuffers(handle.get()) || !handle.reset()) return fail(last_error());
    // std::filesystem::rename of MinGW's library refuses an existing target; MoveFileExW
    // replaces it (a link in the target's place is replaced as a name, not followed), and
    // WRITE_THROUGH returns only once the move is on disk. An indexer, a backup tool or an
    // antivirus scanner may hold the target open for a moment: retried briefly before the
    // refusal counts.
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
        const DWORD error = GetLastError();
        const bool held_briefly =
            error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!held_briefly || attempt == kReplaceAttempts) return fail(os_error(error));
        Sleep(kReplaceRetryPauseMs);
    }
    guard.commit();
    return {};
}

}  // namespace

OsResult<std::string> read_whole_file(const fs::path& file) {
    // Sharing everything lets another writer replace the file while it is being read.
    const KernelHandle handle(CreateFileW(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return fail(last_error());
    std::string bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle.get(), &size)) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[64 * 1024];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(handle.get(), buffer, sizeof buffer, &count, nullptr)) {
            return fail(last_error());
        }
        if (count == 0) return bytes;
        bytes.append(buffer, count);
    }
}

OsResult<std::string> read_regular_file(const fs::path& file, std::size_t max_bytes) {
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS (which would bypass access
    // checks for a backup operator), so it is told apart by its attributes first.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_error());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(file_error::not_regular_file(file));
    // Opening a pipe or a device does not wait; reading from one might, so the type is checked
    // through the handle before any read.
    const KernelHandle handle(CreateFileW(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return fail(last_error());
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) return fail(file_error::not_regular_file(file));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information)) return fail(last_error());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(file_error::not_regular_file(file));
    return read_capped(handle.get(), file, max_bytes, size_of(information));
}

OsResult<void> create_folder_tree(const fs::path& folder) {
    auto made = make_folder(folder);
    if (made || made.error().code != ERROR_PATH_NOT_FOUND) return made;
    const fs::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return made;
    if (auto parent_made = create_folder_tree(parent); !parent_made) return parent_made;
    return make_folder(folder);
}

OsResult<void> replace_file_atomically(const fs::path& file, std::string_view bytes) {
    return replace_beside(file, bytes);
}

OsResult<void> create_unlinked_folder(const fs::path& folder) {
    if (auto made = create_folder_tree(folder); !made) return made;
    auto opened = open_folder(folder, /*refuse_link=*/true);
    if (!opened) return fail(std::move(opened).error());
    return {};
}

OsResult<std::string> read_unlinked_file(const fs::path& file, std::size_t max_bytes) {
    const auto folder = open_folder(folder_of(file), /*refuse_link=*/true);
    if (!folder) return fail(folder.error());
    // The entry's own attributes: GetFileAttributesW does not follow a reparse point.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_error());
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return fail(file_error::link(file));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(file_error::not_regular_file(file));
    // Looked at again through the handle, opened as the entry itself: it may have been swapped.
    const KernelHandle handle(CreateFileW(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return fail(last_error());
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) return fail(file_error::not_regular_file(file));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information)) return fail(last_error());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return fail(file_error::link(file));
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(file_error::not_regular_file(file));
    return read_capped(handle.get(), file, max_bytes, size_of(information));
}

OsResult<void> replace_unlinked_file(const fs::path& file, std::string_view bytes) {
    // Held until the move is done: the folder the temporary file went into is the one it is
    // moved in.
    const auto folder = open_folder(folder_of(file), /*refuse_link=*/true);
    if (!folder) return fail(folder.error());
    return replace_beside(file, bytes);
}

OsResult<fs::path> set_aside_file(const fs::path& file, std::string_view prefix, std::string_view suffix) {
    const auto folder = open_folder(folder_of(file), /*refuse_link=*/true);
    if (!folder) return fail(folder.error());
    for (int attempt = 1;; ++attempt) {
        auto target = random_name_beside(file, win32::widen(prefix), suffix);
        if (!target) return fail(std::move(target).error());
        // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing name; a reparse point
        // in the file's place is moved as itself.
        if (MoveFileExW(file.c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH)) return std::move(*target);
        const DWORD error = GetLastError();
        const bool name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        if (!name_taken || attempt == kSetAsideAttempts) return fail(os_error(error));
    }
}

}  // namespace korvane::platform
