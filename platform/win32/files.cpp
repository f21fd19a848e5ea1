// Windows only: files through the wide Win32 file API.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/win32/kernel_handle.h"

namespace korvane::platform {
namespace fs = std::filesystem;
namespace {

using win32::KernelHandle;

constexpr int kTempNameAttempts = 100;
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

// Creates a new file beside the target under a name no other writer uses (process id and a
// counter); a leftover of an earlier process with the same id is skipped, never reused.
OsResult<HANDLE> create_temp_beside(const fs::path& target, fs::path& temp) {
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 1;; ++attempt) {
        temp = target;
        temp += "." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(counter++) +
                ".tmp";
        const HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        const DWORD error = GetLastError();
        const bool name_taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        if (!name_taken || attempt == kTempNameAttempts) return fail(os_error(error));
    }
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
    const unsigned long long size =
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > max_bytes) return fail(file_error::too_large(file, max_bytes));

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        // One byte past the cap is enough to know that the file has grown past it.
        const std::size_t room = max_bytes - bytes.size();
        const DWORD want = static_cast<DWORD>(room < sizeof buffer ? room + 1 : sizeof buffer);
        DWORD count = 0;
        if (!ReadFile(handle.get(), buffer, want, &count, nullptr)) return fail(last_error());
        if (count == 0) return bytes;
        if (count > room) return fail(file_error::too_large(file, max_bytes));
        bytes.append(buffer, count);
    }
}

OsResult<void> create_folder_tree(const fs::path& folder) {
    auto made = make_folder(folder);
    if (made || made.error().code != ERROR_PATH_NOT_FOUND) return made;
    const fs::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return made;
    if (auto parent_made = create_folder_tree(parent); !parent_made) return parent_made;
    return make_folder(folder);
}

// About a second in all: longer than a scanner's look at a small file, short enough for a
// command the user is waiting on.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryPauseMs = 50;

OsResult<void> replace_file_atomically(const fs::path& file, std::string_view bytes) {
    fs::path temp;
    const auto created = create_temp_beside(file, temp);
    if (!created) return fail(created.error());
    TempFileGuard guard(temp);  // declared before the handle: closed first, then deleted
    KernelHandle handle(*created);

    if (auto written = write_all(handle.get(), bytes); !written) return written;
    if (!FlushFileBuffers(handle.get()) || !handle.close()) return fail(last_error());
    // std::filesystem::rename of MinGW's library refuses an existing target; MoveFileExW
    // replaces it, and WRITE_THROUGH returns only once the move is on disk. An indexer, a
    // backup tool or an antivirus scanner may hold the target open for a moment: retried
    // briefly before the refusal counts.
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

}  // namespace korvane::platform
