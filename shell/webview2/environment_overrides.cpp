// Windows only: the WebView2 loader's settings that come from the environment.
#include "shell/webview2/environment_overrides.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/unique.h"

namespace korvane::shell::webview2 {
namespace {

constexpr std::wstring_view kOverridePrefix = L"WEBVIEW2_";

bool is_override(std::wstring_view name) {
    if (name.size() < kOverridePrefix.size()) return false;
    // Environment names are case-insensitive on Windows, as the loader reads them.
    return CompareStringOrdinal(name.data(), static_cast<int>(kOverridePrefix.size()), kOverridePrefix.data(),
                                static_cast<int>(kOverridePrefix.size()), TRUE) == CSTR_EQUAL;
}

// The names in the environment block, read whole before any is removed.
std::vector<std::wstring> environment_names() {
    std::vector<std::wstring> names;
    const platform::win32::EnvironmentBlock block(GetEnvironmentStringsW());
    if (!block) return names;
    for (const wchar_t* entry = block.get(); *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
        const std::wstring_view text(entry);
        // Entries such as "=C:=C:\dir" (the current folder of each drive) start with '='.
        const std::size_t equals = text.find(L'=', 1);
        names.emplace_back(text.substr(0, equals));
    }
    return names;
}

}  // namespace

void remove_environment_overrides() {
    for (const std::wstring& name : environment_names()) {
        if (is_override(name)) SetEnvironmentVariableW(name.c_str(), nullptr);
    }
}

}  // namespace korvane::shell::webview2
