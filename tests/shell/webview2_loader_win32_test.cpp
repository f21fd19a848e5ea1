// WebView2Loader.dll is taken from the program's folder only. The copy the build puts beside
// korvane.exe is the real loader; no WebView2 runtime is installed under Wine.
#if defined(KORVANE_HAS_WEBVIEW2) && defined(KORVANE_EXE)

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "shell/webview2/environment_overrides.h"
#include "shell/webview2/loader.h"

namespace korvane::shell::webview2 {
namespace {

namespace fs = std::filesystem;

class WebView2Loader : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / "korvane-loader-test";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(WebView2Loader, AFolderWithoutTheLoaderIsAClearErrorEvenWhenTheSearchPathHasOne) {
    // The build's copy is on the DLL search path of this process (beside korvane.exe is not our
    // folder, but it is where a planted copy would be looked for if the name alone were loaded).
    SetDllDirectoryW(fs::path(KORVANE_EXE).parent_path().c_str());
    auto loader = load_loader(folder_);
    SetDllDirectoryW(nullptr);
    ASSERT_FALSE(loader);
    EXPECT_EQ(loader.error(), "Korvane cannot open its window: WebView2Loader.dll is missing from " +
                                  platform::win32::narrow(folder_.wstring()) +
                                  " or cannot be loaded. Reinstall Korvane to restore it.");
}

TEST_F(WebView2Loader, ADllOfThatNameThatIsNotTheLoaderIsRefused) {
    // A loadable module without the loader's functions: the program itself under that name.
    fs::copy_file(fs::path(KORVANE_EXE), folder_ / "WebView2Loader.dll");
    auto loader = load_loader(folder_);
    ASSERT_FALSE(loader);
    EXPECT_NE(loader.error().find("is not a WebView2 loader"), std::string::npos) << loader.error();
}

TEST_F(WebView2Loader, TheRealLoaderLoadsAndAMissingRuntimeIsExplained) {
    auto loader = load_loader(fs::path(KORVANE_EXE).parent_path());
    ASSERT_TRUE(loader) << loader.error();
    EXPECT_NE(loader->create_environment, nullptr);
    auto runtime = installed_runtime(*loader);
    if (runtime) {
        // A machine with the runtime: a version such as "131.0.2903.112".
        EXPECT_NE(runtime->find('.'), std::string::npos) << *runtime;
    } else {
        EXPECT_EQ(runtime.error().rfind("Korvane needs the Microsoft Edge WebView2 Runtime, which is not installed on "
                                        "this PC (0x",
                                        0),
                  0u)
            << runtime.error();
        EXPECT_NE(runtime.error().find("start Korvane again."), std::string::npos);
    }
}

std::optional<std::wstring> environment_value(const wchar_t* name) {
    wchar_t value[512];
    SetLastError(0);
    const DWORD length = GetEnvironmentVariableW(name, value, 512);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring(value, length);
}

// Variables the WebView2 loader would honour over what the program asks for are gone before it
// loads, in any case of their names; the rest of the environment stays.
TEST_F(WebView2Loader, TheLoadersEnvironmentVariablesAreRemovedBeforeItLoads) {
    const wchar_t* const removed[] = {
        L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",
        L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
        L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER", L"webview2_wait_for_script_debugger", L"WebView2_Some_Later_Setting"};
    const wchar_t* const kept[] = {L"KORVANE_WEBVIEW2_NOTE", L"WEBVIEW2", L"WEBVIEW2X_SETTING"};
    const auto plant = [&] {
        for (const wchar_t* name : removed) SetEnvironmentVariableW(name, L"C:\\Users\\Public\\planted");
        for (const wchar_t* name : kept) SetEnvironmentVariableW(name, L"kept");
    };
    const auto check = [&](const char* after) {
        for (const wchar_t* name : removed) {
            EXPECT_EQ(environment_value(name), std::nullopt) << platform::win32::narrow(name) << " after " << after;
        }
        for (const wchar_t* name : kept) {
            EXPECT_EQ(environment_value(name), std::wstring(L"kept")) << platform::win32::narrow(name) << " after " << after;
            SetEnvironmentVariableW(name, nullptr);
        }
    };

    plant();
    remove_environment_overrides();
    check("remove_environment_overrides");

    plant();
    auto loader = load_loader(fs::path(KORVANE_EXE).parent_path());
    ASSERT_TRUE(loader) << loader.error();
    check("load_loader");
}

#if defined(KORVANE_FAKE_WEBVIEW2_LOADER) && defined(KORVANE_FAKE_WEBVIEW2_LOADER_DEPENDENCY)
// The loader's own imports come from its folder and System32, never from the current folder or
// PATH, where anyone may put a DLL that would run as administrator. The stand-in loader imports
// korvane_loader_dependency.dll, which lies beside it or only in the current folder and on PATH.
TEST_F(WebView2Loader, TheLoadersDependenciesComeFromItsFolderOnlyNotTheCurrentFolderOrPath) {
    const fs::path planted = folder_ / "planted";
    const fs::path install = folder_ / "install";
    fs::create_directories(planted);
    fs::create_directories(install);
    fs::copy_file(KORVANE_FAKE_WEBVIEW2_LOADER, install / "WebView2Loader.dll");
    const fs::path dependency = fs::path(KORVANE_FAKE_WEBVIEW2_LOADER_DEPENDENCY).filename();
    fs::copy_file(KORVANE_FAKE_WEBVIEW2_LOADER_DEPENDENCY, planted / dependency);

    wchar_t previous_folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous_folder);
    const std::optional<std::wstring> previous_path = environment_value(L"PATH");
    SetCurrentDirectoryW(planted.c_str());
    SetEnvironmentVariableW(L"PATH", (planted.wstring() + L";" + previous_path.value_or(L"")).c_str());
    auto from_elsewhere = load_loader(install);
    SetCurrentDirectoryW(previous_folder);
    SetEnvironmentVariableW(L"PATH", previous_path ? previous_path->c_str() : nullptr);
    EXPECT_FALSE(from_elsewhere) << "the dependency was taken from the current folder or PATH";
    if (from_elsewhere) FreeLibrary(from_elsewhere->module);

    // Beside the loader, it is found: the loader's folder is searched for what it imports.
    fs::copy_file(planted / dependency, install / dependency);
    auto beside = load_loader(install);
    ASSERT_TRUE(beside) << beside.error();
    EXPECT_EQ(beside->create_environment(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    FreeLibrary(beside->module);
}
#endif

}  // namespace
}  // namespace korvane::shell::webview2

#endif
