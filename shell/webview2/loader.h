// Windows only: WebView2Loader.dll, loaded at run time from the folder of the executable.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/result.h"

struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

namespace korvane::shell::webview2 {

struct Loader {
    using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                       ICoreWebView2EnvironmentOptions* options,
                                                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    using BrowserVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

    HMODULE module = nullptr;
    CreateEnvironment create_environment = nullptr;
    BrowserVersion browser_version = nullptr;
};

inline constexpr const char* kLoaderFileName = "WebView2Loader.dll";

// The folder of the running executable; empty when it cannot be read.
std::filesystem::path program_folder();

// Loads the loader from `folder` (the program's own) only, never from the search path, where
// another copy could be planted; its dependencies come from that folder and System32 alone. First
// removes the WEBVIEW2_* variables from the environment (remove_environment_overrides). The error
// text is meant for the user.
Result<Loader, std::string> load_loader(const std::filesystem::path& folder);

// The installed WebView2 runtime's version, or the error text for the user when none is usable.
Result<std::string, std::string> installed_runtime(const Loader& loader);

}  // namespace korvane::shell::webview2
