// Windows only: %ProgramData%\Korvane\updates\<random>, owned by Administrators with an access
// list that admits SYSTEM and Administrators only, and a file held open with FILE_SHARE_READ alone.
#include "platform/sealed_file.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine_data.h"
#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace fs = std::filesystem;

struct SealedFile::State {
    fs::path folder;
    fs::path file;
    // The folder, open without sharing delete, so that a later seal's clean-up never takes it.
    win32::KernelHandle folder_hold;
    win32::KernelHandle reader;

    ~State() {
        reader.reset();
        folder_hold.reset();
        if (!file.empty()) DeleteFileW(file.c_str());
        if (!folder.empty()) RemoveDirectoryW(folder.c_str());
    }
};

namespace {

// Owned by Administrators, protected (Users may read the machine data folder, and must not even
// list the updates), and inherited by the file created inside.
constexpr wchar_t kPrivateAccess[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";


// The entries of a folder, "." and ".." left out; empty when it cannot be listed.
std::vector<WIN32_FIND_DATAW> sealed_folder_entries(const fs::path& folder) {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW found{};
    const win32::FindHandle search(
        FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search) return entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back(found);
    } while (FindNextFileW(search.get(), &found));
    return entries;
}

// Deletes the entry through a handle to the entry itself: a link is opened (and deleted) as the
// link, never followed. Opening for delete fails while a running program holds the entry (its
// current folder, its image, a file it has open without sharing delete).
bool delete_sealed_entry(const fs::path& path) {
    win32::KernelHandle entry(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    if (!entry) return false;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

// Removes a folder and what it holds, deepest first; links are removed as links. Stops at the
// first entry that will not go, leaving the rest.
bool remove_sealed_tree(const fs::path& folder, int depth) {
    for (const WIN32_FIND_DATAW& entry : sealed_folder_entries(folder)) {
        const fs::path path = folder / entry.cFileName;
        const bool plain_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                  (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (plain_folder) {
            if (depth == 0 || !remove_sealed_tree(path, depth - 1)) return false;
        } else if (!delete_sealed_entry(path)) {
            return false;
        }
    }
    return delete_sealed_entry(folder);
}

// Removes the folders that earlier seals left under `updates` (an installer still running when it
// was let go keeps its folder) once nothing uses them; anything but a plain folder stays.
void remove_earlier_sealed_folders(const fs::path& updates) {
    for (const WIN32_FIND_DATAW& entry : sealed_folder_entries(updates)) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;
        }
        (void)remove_sealed_tree(updates / entry.cFileName, 8);
    }
}

}  // namespace

OsResult<SealedFile> SealedFile::create(std::string_view file_name, std::string_view bytes) {
    if (file_name.empty() || file_name.find_first_of("\\/:") != std::string_view::npos || file_name == "." ||
        file_name == "..") {
        return fail(os_error(ERROR_BAD_PATHNAME));
    }
    auto machine = machine_data_folder();
    if (!machine) return fail(std::move(machine).error());

    // Allocated by the system with LocalAlloc.
    win32::LocalMemory<void> security;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateAccess, SDDL_REVISION_1, security.put(),
                                                              nullptr)) {
        return fail(os_error(GetLastError()));
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security.get(), FALSE};

    // Only administrators can create anything in the machine data folder, so an updates folder
    // already there is one of ours; a link in its place is still refused.
    const fs::path updates = *machine / L"updates";
    if (!CreateDirectoryW(updates.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return fail(os_error(GetLastError()));
    }
    const DWORD found = GetFileAttributesW(updates.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) return fail(os_error(GetLastError()));
    if ((found & FILE_ATTRIBUTE_DIRECTORY) == 0 || (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fail(os_error(ERROR_ACCESS_DENIED));
    }

    remove_earlier_sealed_folders(updates);

    auto name = random_hex(16);
    if (!name) return fail(std::move(name).error());
    auto state = std::make_unique<State>();
    // CreateDirectoryW fails on an existing name, so a folder made beforehand is never taken over.
    const fs::path folder = updates / win32::widen(*name);
    if (!CreateDirectoryW(folder.c_str(), &attributes)) return fail(os_error(GetLastError()));
    state->folder = folder;
    state->file = state->folder / win32::widen(file_name);
    state->folder_hold = win32::KernelHandle(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                         nullptr));
    if (!state->folder_hold) return fail(os_error(GetLastError()));

    {
        win32::KernelHandle writer(CreateFileW(state->file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writer) return fail(os_error(GetLastError()));
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            DWORD wrote = 0;
            if (!WriteFile(writer.get(), bytes.data(), chunk, &wrote, nullptr)) return fail(os_error(GetLastError()));
            bytes.remove_prefix(wrote);
        }
        if (!FlushFileBuffers(writer.get())) return fail(os_error(GetLastError()));
        if (!writer.reset()) return fail(os_error(GetLastError()));
    }
    // Others may read (and so run) it, but nobody may open it for writing, rename or delete it
    // while this handle is open.
    state->reader = win32::KernelHandle(CreateFileW(state->file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!state->reader) return fail(os_error(GetLastError()));
    return SealedFile(std::move(state));
}

SealedFile::SealedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
SealedFile::SealedFile(SealedFile&&) noexcept = default;
SealedFile& SealedFile::operator=(SealedFile&&) noexcept = default;
SealedFile::~SealedFile() = default;

const fs::path& SealedFile::path() const { return state_->file; }
const fs::path& SealedFile::folder() const { return state_->folder; }

OsResult<std::string> SealedFile::read_back(std::size_t max_bytes) const {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(state_->reader.get(), start, nullptr, FILE_BEGIN)) return fail(os_error(GetLastError()));
    std::string bytes;
    char buffer[64 * 1024];
    while (true) {
        DWORD got = 0;
        if (!ReadFile(state_->reader.get(), buffer, sizeof buffer, &got, nullptr)) return fail(os_error(GetLastError()));
        if (got == 0) break;
        if (got > max_bytes - bytes.size()) return fail(os_error(ERROR_INVALID_DATA));
        bytes.append(buffer, got);
    }
    return bytes;
}

}  // namespace korvane::platform
