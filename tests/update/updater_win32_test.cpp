// Windows only: the sealed download and the quiet install step, under Wine.
#include "services/update/updater.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/detached_process.h"
#include "platform/files.h"
#include "platform/machine_data.h"
#include "tests/support/fake_powershell.h"

namespace korvane::services::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::wstring environment(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return std::wstring(value, length);
}

// Points the temporary folder (TMP and TEMP, which GetTempPathW reads) at a fresh folder named
// `leaf` for the life of the fixture, so only this test's downloads are in it.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::wstring& leaf) : saved_tmp_(environment(L"TMP")), saved_temp_(environment(L"TEMP")) {
        std::random_device device;
        path_ = fs::temp_directory_path() / (leaf + std::to_wstring(device()));
        fs::create_directories(path_);
        SetEnvironmentVariableW(L"TMP", path_.c_str());
        SetEnvironmentVariableW(L"TEMP", path_.c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        SetEnvironmentVariableW(L"TMP", saved_tmp_.c_str());
        SetEnvironmentVariableW(L"TEMP", saved_temp_.c_str());
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(path_)) found.push_back(entry.path());
        return found;
    }

private:
    std::wstring saved_tmp_;
    std::wstring saved_temp_;
    fs::path path_;
};

// The error CreateFileW gives for a second open of `file` with `access` (0 when it opened).
DWORD open_error(const fs::path& file, DWORD access, DWORD share) {
    const HANDLE handle = CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(handle);
    return 0;
}

// A temporary folder under a user name with an accent, as on many real machines.
TEST(SealedFileWin32Test, HoldsTheBytesInAFreshFolderThatNobodyElseCanChangeAndRemovesIt) {
    const TemporaryFolder temp(L"korvane-Jos\u00e9-");
    std::string bytes(300 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);

    auto sealed = platform::SealedFile::create("KorvaneSetup.exe", bytes);
    ASSERT_TRUE(sealed) << sealed.error().message;
    auto other = platform::SealedFile::create("KorvaneSetup.exe", "second");
    ASSERT_TRUE(other) << other.error().message;
    const fs::path file = sealed->path();
    const fs::path folder = sealed->folder();
    EXPECT_EQ(file, folder / L"KorvaneSetup.exe");
    // Under the machine's folder, not the user's temporary one, with an unguessable name.
    EXPECT_TRUE(temp.entries().empty());
    EXPECT_EQ(fs::equivalent(folder.parent_path(), platform::machine_data_folder().value() / L"updates"), true) << folder;
    EXPECT_EQ(folder.filename().wstring().size(), 32u) << folder;
    EXPECT_EQ(folder.filename().wstring().find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << folder;
    EXPECT_NE(other->folder(), folder);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    const auto back = sealed->read_back(bytes.size());
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, bytes);
    EXPECT_FALSE(sealed->read_back(bytes.size() - 1));
    EXPECT_EQ(other->read_back(100).value(), "second");

    // Others may read (and so run) it; nobody may write, delete or rename it meanwhile.
    const DWORD all_share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    EXPECT_EQ(open_error(file, GENERIC_READ, all_share), 0u);
    EXPECT_EQ(open_error(file, GENERIC_WRITE, all_share), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(open_error(file, DELETE, all_share), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(file.c_str()));
    EXPECT_FALSE(MoveFileExW(file.c_str(), (folder / L"moved.exe").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW((temp.path() / L"planted.exe").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(platform::read_whole_file(file).value(), bytes);

    { auto dropped = std::move(sealed).value(); }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
    const fs::path other_folder = other->folder();
    { auto dropped = std::move(other).value(); }
    EXPECT_FALSE(fs::exists(other_folder));
}

TEST(SealedFileWin32Test, RefusesNamesThatLeaveItsFolder) {
    const TemporaryFolder temp(L"korvane-sealed-");
    for (const char* name : {"", ".", "..", "..\\KorvaneSetup.exe", "sub/KorvaneSetup.exe", "C:KorvaneSetup.exe"}) {
        EXPECT_FALSE(platform::SealedFile::create(name, "x")) << name;
    }
    EXPECT_TRUE(temp.entries().empty());
}

// What an installer still running at its time-out leaves: the seal's folder with more inside.
TEST(SealedFileWin32Test, ANewSealRemovesLeftFoldersOnceNothingHoldsThem) {
    const TemporaryFolder temp(L"korvane-sealed-");
    fs::path left;
    {
        auto first = platform::SealedFile::create("KorvaneSetup.exe", "first");
        ASSERT_TRUE(first) << first.error().message;
        left = first->folder();
    }
    fs::create_directories(left / L"plugins\\deeper");
    ASSERT_TRUE(platform::replace_file_atomically(left / L"plugins\\deeper\\setup.log", "log"));
    ASSERT_TRUE(platform::replace_file_atomically(left / L"KorvaneSetup.exe", "still running"));
    // A file that a running program holds, as its image or its current folder would be held.
    HANDLE held = CreateFileW((left / L"KorvaneSetup.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    auto next = platform::SealedFile::create("KorvaneSetup.exe", "next");
    ASSERT_TRUE(next) << next.error().message;
    EXPECT_TRUE(fs::exists(left / L"KorvaneSetup.exe")) << "a folder in use stays";
    CloseHandle(held);

    auto last = platform::SealedFile::create("KorvaneSetup.exe", "last");
    ASSERT_TRUE(last) << last.error().message;
    EXPECT_FALSE(fs::exists(left));
    // The seals still held are not earlier folders to remove.
    EXPECT_EQ(next->read_back(100).value(), "next");
    EXPECT_TRUE(fs::exists(next->folder()));
}

// The install step runs the sealed program itself (here the PowerShell stand-in, which records
// its arguments and exits with the code a "fake:exit=N" argument names) and waits for it.
class InstallStepWin32Test : public ::testing::Test {
protected:
    InstallStepWin32Test() : temp_(L"korvane-Jos\u00e9-") {}

    platform::SealedFile sealed_stand_in() {
        const auto program = platform::read_whole_file(testing::fake_powershell_path());
        EXPECT_TRUE(program) << program.error().message;
        auto sealed = platform::SealedFile::create(installer_file_name(), program.value());
        EXPECT_TRUE(sealed) << sealed.error().message;
        return std::move(sealed).value();
    }

    // The stand-in's journal lies in the ordinary temporary folder, made before temp_ moves it.
    testing::FakePowerShell journal_;
    TemporaryFolder temp_;
};

// korvane.exe is not beside the test program: an exit code 0 alone is not a success.
TEST_F(InstallStepWin32Test, RunsTheSealedInstallerQuietlyAndChecksWhatItLeft) {
    EXPECT_EQ(installer_file_name(), "KorvaneSetup.exe");
    {
        const auto sealed = sealed_stand_in();
        const auto ran = run_installer(sealed, quiet_install_arguments(), "0.1.80");
        ASSERT_FALSE(ran);
        EXPECT_TRUE(ran.error().starts_with("the installed program could not be checked: ")) << ran.error();
        const auto refused = run_installer(sealed, {"/S", "fake:exit=2"}, "0.1.80");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "the installer exited with code 2");
    }
    const auto runs = journal_.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].at("args"), Json::array({"/S", "/RELAUNCH"}));
    EXPECT_EQ(runs[1].at("args"), Json::array({"/S", "fake:exit=2"}));
}

// The installer is a process of its own: in no job of ours (a kill-on-close job would end it
// with Korvane), started from its sealed folder, and not ended at the time-out.
TEST_F(InstallStepWin32Test, TheInstallerRunsOutsideAnyJobFromItsFolderAndOutlivesTheTimeOut) {
    auto sealed = sealed_stand_in();
    const std::string arguments[] = {"/S", "fake:sleep=3"};
    auto started = platform::DetachedProcess::start(sealed.path(), arguments, sealed.folder());
    ASSERT_TRUE(started) << started.error().message;
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, started->id());
    ASSERT_NE(process, nullptr);
    BOOL in_job = TRUE;
    ASSERT_TRUE(IsProcessInJob(process, nullptr, &in_job)) << GetLastError();
    EXPECT_FALSE(in_job);
    { auto dropped = std::move(started).value(); }
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "ended when its handle was dropped";
    EXPECT_EQ(WaitForSingleObject(process, 20'000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(process);

    const auto ran = run_installer(sealed, {"/S", "fake:sleep=3"}, "0.1.80", 300ms);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), "the installer did not finish in time");
    // Still running, so it still holds its file and folder.
    EXPECT_FALSE(DeleteFileW(sealed.path().c_str()));
}

}  // namespace
}  // namespace korvane::services::update
