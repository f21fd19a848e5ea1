// Windows only: %ProgramData%\Korvane, changed by SYSTEM and Administrators, read by Users.
#include "platform/machine_data.h"

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>

#include "platform/win32/unique.h"

namespace korvane::platform {
namespace {

// Protected, so nothing of ProgramData's own list (where users may create and change their own
// folders) is inherited; inherited in turn by every file and folder made inside. Users read (the
// records are shown to an unelevated process) but never write.
constexpr wchar_t kMachineOnlyAccess[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)";

std::uint32_t error_code_of(HRESULT result) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return HRESULT_CODE(result);
    return static_cast<std::uint32_t>(result);
}

OsResult<std::filesystem::path> program_data() {
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &raw);
    const win32::CoTaskMemory<wchar_t> path(raw);  // the caller's to free, even on failure
    if (FAILED(result)) return fail(os_error(error_code_of(result)));
    return std::filesystem::path(path.get());
}

// A folder made before us may have any owner and list. The owner could always rewrite the list,
// so Administrators take it over first; then the list is replaced (and pushed down to what the
// folder holds).
OsResult<void> take_over(const std::filesystem::path& folder, PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL owner_defaulted = FALSE;
    PACL access = nullptr;
    BOOL has_access = FALSE;
    BOOL access_defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &owner_defaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &has_access, &access, &access_defaulted)) {
        return fail(os_error(GetLastError()));
    }
    std::wstring name = folder.wstring();
    const DWORD result = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                   PROTECTED_DACL_SECURITY_INFORMATION,
                                               owner, nullptr, access, nullptr);
    if (result != ERROR_SUCCESS) return fail(os_error(result));
    return {};
}

}  // namespace

OsResult<std::filesystem::path> machine_data_folder() {
    auto root = program_data();
    if (!root) return fail(std::move(root).error());
    std::filesystem::path folder = *root / L"Korvane";

    // Allocated by the system with LocalAlloc.
    win32::LocalMemory<void> security;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kMachineOnlyAccess, SDDL_REVISION_1,
                                                              security.put(), nullptr)) {
        return fail(os_error(GetLastError()));
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), security.get(), FALSE};
    if (CreateDirectoryW(folder.c_str(), &attributes)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return fail(os_error(GetLastError()));

    // A junction or symbolic link would carry the new access list to wherever it points.
    const DWORD found = GetFileAttributesW(folder.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) return fail(os_error(GetLastError()));
    if ((found & FILE_ATTRIBUTE_DIRECTORY) == 0 || (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fail(os_error(ERROR_ACCESS_DENIED));
    }
    if (auto taken = take_over(folder, security.get()); !taken) return fail(std::move(taken).error());
    return folder;
}

OsResult<std::filesystem::path> machine_data_folder_to_read() {
    auto root = program_data();
    if (!root) return fail(std::move(root).error());
    std::filesystem::path folder = *root / L"Korvane";
    const DWORD found = GetFileAttributesW(folder.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) return fail(os_error(GetLastError()));
    if ((found & FILE_ATTRIBUTE_DIRECTORY) == 0 || (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fail(os_error(ERROR_ACCESS_DENIED));
    }
    return folder;
}

}  // namespace korvane::platform
