// Windows only: shell folders through SHGetKnownFolderPath.
#include "platform/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/win32/unique.h"

namespace korvane::platform {
namespace {

// Win32 codes wrapped in an HRESULT are reported as the code itself, so that texts and codes
// read the same as those of plain Win32 calls; other HRESULTs have system texts of their own.
std::uint32_t error_code_of(HRESULT result) {
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return HRESULT_CODE(result);
    return static_cast<std::uint32_t>(result);
}

}  // namespace

OsResult<std::filesystem::path> roaming_app_data_folder() {
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
    // The buffer is the caller's to free even when the call fails.
    const win32::CoTaskMemory<wchar_t> path(raw);
    if (FAILED(result)) return fail(os_error(error_code_of(result)));
    return std::filesystem::path(path.get());
}

}  // namespace korvane::platform
