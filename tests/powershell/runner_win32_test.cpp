// Windows only: which PowerShell runs, and where.
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "core/powershell/runner.h"
#include "platform/win32/wide.h"
#include "tests/powershell/runner_fixture.h"

namespace korvane::powershell {
namespace {

std::wstring lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

std::wstring system_directory() {
    wchar_t buffer[MAX_PATH];
    return std::wstring(buffer, GetSystemDirectoryW(buffer, MAX_PATH));
}

// The test program's folder holds a powershell.exe (the stand-in): exactly what a planted copy
// beside korvane.exe would be. Started by name, Windows would run it.
TEST_F(PowerShellRunnerTest, PowerShellBesideTheProgramIsNeverRun) {
    platform::override_powershell_path(std::nullopt);
    const auto output = run_script("fake:stdout=planted one ran", "t", 60);
    EXPECT_TRUE(journal().empty()) << "the powershell.exe in the application's folder ran";
    if (output.ok()) {
        EXPECT_EQ(output->find("planted one ran"), std::string::npos);
    }
}

TEST_F(PowerShellRunnerTest, PowerShellRunsInTheSystemDirectory) {
    const auto output = run_script("fake:cwd", "t", 30);
    ASSERT_TRUE(output.ok()) << output.error();
    std::wstring directory = platform::win32::widen(*output);
    while (!directory.empty() && directory.back() == L'\\') directory.pop_back();
    EXPECT_EQ(lower(directory), lower(system_directory()));
}

}  // namespace
}  // namespace korvane::powershell
