// WebView2Loader.dll is taken from the program's folder only. The copy the build puts beside
// korvane.exe is the real loader; no WebView2 runtime is installed under Wine.
#if defined(KORVANE_HAS_WEBVIEW2) && defined(KORVANE_EXE)

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/win32/wide.h"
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

}  // namespace
}  // namespace korvane::shell::webview2

#endif
