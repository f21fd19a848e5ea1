// Windows only: the user signed in to this session (Terminal Services' record of it) against the
// user of this process's token.
#include "platform/session_user.h"

#include <windows.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/unique.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace korvane::platform {
namespace {

using win32::KernelHandle;
using win32::narrow;

// wtsapi32 is not a KnownDLL: loaded from the system directory on first use.
const win32::SystemFunction<decltype(::WTSQuerySessionInformationW)> query_session{
    L"wtsapi32.dll", "WTSQuerySessionInformationW", FALSE};

// WTSFreeMemory, from wtsapi32.dll, which is loaded by the time anything is to be freed.
bool free_session_memory(wchar_t* text) {
    using Free = void(WINAPI*)(PVOID);
    const HMODULE wtsapi = GetModuleHandleW(L"wtsapi32.dll");
    if (wtsapi == nullptr) return false;
    const auto free_memory = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(wtsapi, "WTSFreeMemory")));
    if (free_memory == nullptr) return false;
    free_memory(text);
    return true;
}

std::wstring session_text(WTS_INFO_CLASS what) {
    win32::Unique<wchar_t*, free_session_memory> text;
    DWORD bytes = 0;
    if (!query_session(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, text.put(), &bytes)) {
        text.release();  // nothing was allocated
        return {};
    }
    return text ? text.get() : L"";
}

// DOMAIN\name of the session's user; empty when nobody is signed in to it.
std::wstring signed_in_account() {
    const std::wstring name = session_text(WTSUserName);
    if (name.empty()) return {};
    return session_text(WTSDomainName) + L"\\" + name;
}

std::wstring account_of(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD name_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use{};
    if (!LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) return {};
    return std::wstring(domain) + L"\\" + name;
}

// DOMAIN\name of this process's user.
std::wstring process_account() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    KernelHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<std::uint8_t> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    return account_of(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// The shell's own view of the signed-in user's local application data, through the token of the
// process that owns the session's shell window.
std::optional<std::filesystem::path> shell_owner_local_app_data() {
    const HWND shell = GetShellWindow();
    DWORD pid = 0;
    if (shell == nullptr || GetWindowThreadProcessId(shell, &pid) == 0 || pid == 0) return std::nullopt;
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &raw)) return std::nullopt;
    KernelHandle token(raw);
    win32::CoTaskMemory<wchar_t> path;  // the caller's to free even when the call fails
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, token.get(), path.put());
    if (FAILED(found) || !path) return std::nullopt;
    return std::filesystem::path(path.get());
}

bool same_account(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::optional<SessionUsers> session_users() {
    const std::wstring signed_in = signed_in_account();
    const std::wstring process = process_account();
    if (signed_in.empty() || process.empty()) return std::nullopt;
    return SessionUsers{narrow(process), narrow(signed_in), same_account(signed_in, process),
                        shell_owner_local_app_data()};
}

}  // namespace korvane::platform
