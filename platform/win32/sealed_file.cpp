// Windows only: a folder whose access list admits SYSTEM and Administrators only, and a file
// held open with FILE_SHARE_READ alone.
#include "platform/sealed_file.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <string>

#include "platform/win32/kernel_handle.h"
#include "platform/win32/security_descriptor.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace fs = std::filesystem;

struct SealedFile::State {
    fs::path folder;
    fs::path file;
    win32::KernelHandle reader;

    ~State() {
        reader.close();
        if (!file.empty()) DeleteFileW(file.c_str());
        if (!folder.empty()) RemoveDirectoryW(folder.c_str());
    }
};

namespace {

constexpr int kFolderAttempts = 100;

// Protected (not inherited from %TEMP%, which the user's unelevated processes may write), and
// inherited by the file created inside.
constexpr wchar_t kPrivateAccess[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

}  // namespace

OsResult<SealedFile> SealedFile::create(std::string_view folder_prefix, std::string_view file_name,
                                        std::string_view bytes) {
    if (file_name.empty() || file_name.find_first_of("\\/:") != std::string_view::npos || file_name == "." ||
        file_name == "..") {
        return fail(os_error(ERROR_BAD_PATHNAME));
    }
    wchar_t temp[MAX_PATH + 1];
    const DWORD temp_length = GetTempPathW(MAX_PATH + 1, temp);
    if (temp_length == 0 || temp_length > MAX_PATH) return fail(os_error(GetLastError()));

    win32::LocalSecurityDescriptor security;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateAccess, SDDL_REVISION_1, &security.descriptor,
                                                              nullptr)) {
        return fail(os_error(GetLastError()));
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security.descriptor, FALSE};

    auto state = std::make_unique<State>();
    // CreateDirectoryW fails on an existing name, so a folder someone made beforehand is never
    // taken over; the name only has to differ from earlier ones.
    const unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    for (int attempt = 0; attempt < kFolderAttempts && state->folder.empty(); ++attempt) {
        const fs::path candidate = fs::path(temp) / (win32::widen(folder_prefix) + std::to_wstring(seed + attempt));
        if (CreateDirectoryW(candidate.c_str(), &attributes)) {
            state->folder = candidate;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return fail(os_error(GetLastError()));
        }
    }
    if (state->folder.empty()) return fail(os_error(ERROR_ALREADY_EXISTS));
    state->file = state->folder / win32::widen(file_name);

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
        if (!writer.close()) return fail(os_error(GetLastError()));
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
