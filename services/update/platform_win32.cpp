// Windows only: the update package is KorvaneSetup.exe, an NSIS installer.
#include "services/update/updater.h"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "platform/os_error.h"
#include "platform/win32/system_library.h"

namespace korvane::services::update {
namespace {

// version.dll is not a KnownDLL (system_library.h).
const platform::win32::SystemFunction<DWORD(LPCWSTR, LPDWORD)> version_info_size{L"version.dll", "GetFileVersionInfoSizeW", 0};
const platform::win32::SystemFunction<BOOL(LPCWSTR, DWORD, DWORD, LPVOID)> version_info{L"version.dll", "GetFileVersionInfoW", FALSE};
const platform::win32::SystemFunction<BOOL(LPCVOID, LPCWSTR, LPVOID*, PUINT)> version_query{L"version.dll", "VerQueryValueW", FALSE};

std::string last_error_text() { return platform::os_error(GetLastError()).message; }

}  // namespace

std::string_view platform_key() { return "windows-x86_64"; }
std::string_view installer_file_name() { return "KorvaneSetup.exe"; }
// NSIS reads "/S" (upper case, a word of its own) as the silent install; "/RELAUNCH" makes the
// installer start the installed program once it is done.
std::vector<std::string> quiet_install_arguments() { return {"/S", "/RELAUNCH"}; }

Result<std::string, std::string> installed_program_version() {
    std::vector<wchar_t> module(MAX_PATH);
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
        if (length == 0) return fail(last_error_text());
        if (length < module.size()) break;
        module.resize(module.size() * 2);
    }
    const std::wstring program = (std::filesystem::path(module.data()).parent_path() / L"korvane.exe").wstring();
    DWORD ignored = 0;
    const DWORD size = version_info_size(program.c_str(), &ignored);
    if (size == 0) return fail("korvane.exe has no version: " + last_error_text());
    std::vector<char> info(size);
    if (!version_info(program.c_str(), 0, size, info.data())) return fail("korvane.exe has no version: " + last_error_text());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!version_query(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return fail(std::string("korvane.exe has no version"));
    }
    // The resource's numbers are major, minor, patch, 0.
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS));
}

}  // namespace korvane::services::update
