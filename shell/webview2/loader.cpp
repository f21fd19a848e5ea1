// Windows only: WebView2Loader.dll, loaded at run time from the folder of the executable.
#include "shell/webview2/loader.h"

#include <objbase.h>

#include <cstdio>
#include <vector>

#include "platform/win32/unique.h"
#include "platform/win32/wide.h"
#include "shell/webview2/environment_overrides.h"

namespace korvane::shell::webview2 {
namespace {

std::string hresult_text(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return code;
}

}  // namespace

std::filesystem::path program_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

Result<Loader, std::string> load_loader(const std::filesystem::path& folder) {
    if (folder.empty()) return fail(std::string("Korvane cannot find its own folder to load ") + kLoaderFileName + ".");
    // Before any code of the loader runs: it reads them when it loads and when it starts the browser.
    remove_environment_overrides();
    const std::string where = platform::win32::narrow(folder.wstring());
    const std::filesystem::path file = std::filesystem::absolute(folder) / kLoaderFileName;
    Loader loader;
    // The full path, and the loader's own dependencies from its folder and System32 only: not the
    // current folder or PATH, which LOAD_WITH_ALTERED_SEARCH_PATH would search, and where anyone
    // could put a DLL that would then run as administrator.
    platform::win32::LibraryModule module(
        LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!module) {
        return fail(std::string("Korvane cannot open its window: ") + kLoaderFileName + " is missing from " + where +
                    " or cannot be loaded. Reinstall Korvane to restore it.");
    }
    loader.create_environment = reinterpret_cast<Loader::CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "CreateCoreWebView2EnvironmentWithOptions")));
    loader.browser_version = reinterpret_cast<Loader::BrowserVersion>(
        reinterpret_cast<void*>(GetProcAddress(module.get(), "GetAvailableCoreWebView2BrowserVersionString")));
    if (loader.create_environment == nullptr || loader.browser_version == nullptr) {
        return fail(std::string("Korvane cannot open its window: ") + kLoaderFileName + " in " + where +
                    " is not a WebView2 loader. Reinstall Korvane to restore it.");
    }
    loader.module = module.release();  // loaded for the rest of the process
    return loader;
}

Result<std::string, std::string> installed_runtime(const Loader& loader) {
    platform::win32::CoTaskMemory<wchar_t> version;
    const HRESULT result = loader.browser_version(nullptr, version.put());
    if (FAILED(result) || !version) {
        return fail(
            "Korvane needs the Microsoft Edge WebView2 Runtime, which is not installed on this PC (" +
            hresult_text(result) +
            "). Install the Evergreen WebView2 Runtime from "
            "https://developer.microsoft.com/microsoft-edge/webview2/ and start Korvane again.");
    }
    return platform::win32::narrow(version.get());
}

}  // namespace korvane::shell::webview2
