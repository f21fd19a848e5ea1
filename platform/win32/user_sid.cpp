// Windows only: the SID of the user in this process's token.
#include "platform/user_sid.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"

namespace korvane::platform {

// Reads the user's SID from the process token and returns its string form, or nullopt when a step
// fails.
std::optional<std::string> current_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::nullopt;
    const win32::KernelHandle token(raw);
    DWORD size = 0;
    // With no buffer this call fails by design but still stores the needed byte count, so size is
    // tested instead of the result.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::vector<std::uint8_t> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::nullopt;
    win32::LocalMemory<wchar_t> text;
    // The SID pointer leads into buffer, which must stay alive until the conversion is done.
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, text.put())) return std::nullopt;
    return win32::narrow(text.get());
}

}  // namespace korvane::platform
