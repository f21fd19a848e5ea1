// The simulated registry's own guarantees: seeding, durability across threads and processes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/known_folders.h"
#include "platform/registry.h"
#include "platform/sim/sim_root.h"
#include "platform/utf16.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::platform::registry {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes dword(std::uint32_t n) {
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

std::string run_and_capture(const std::string& command, int& exit_code) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    exit_code = WEXITSTATUS(pclose(pipe));
    return output;
}

class SimRegistryTest : public testing::RegistrySandbox {};

TEST_F(SimRegistryTest, NewMachineIsSeededAsWindows11) {
    auto key = Key::open(Hive::LocalMachine, "software\\microsoft\\windows nt\\currentversion", Access::Read);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(*key->query_value("CurrentBuildNumber"), (Value{type::kSz, reg_sz_bytes("22631")}));
    EXPECT_EQ(*key->query_value("CurrentMajorVersionNumber"), (Value{type::kDword, dword(10)}));
    EXPECT_TRUE(std::filesystem::exists(sim_root() / "machine.json"));
    EXPECT_TRUE(std::filesystem::is_directory(sim_root() / "Users/Me/AppData/Roaming"));
}

// A machine described by hand before the first start still gets its profile folders.
TEST_F(SimRegistryTest, HandWrittenMachineJsonStillGetsTheProfileFolders) {
    write_machine_json(R"({"elevated": false, "cpu_brand": "AMD Ryzen 7 7800X3D"})");
    const auto roaming = roaming_app_data_folder();
    ASSERT_TRUE(roaming.ok()) << roaming.error().message;
    for (const auto& folder : {platform::sim::user_temp(), platform::sim::windows_temp(),
                               platform::sim::user_startup_folder(), platform::sim::common_startup_folder()}) {
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
    EXPECT_EQ(platform::sim::machine_facts().elevated, false);
}

TEST_F(SimRegistryTest, ValueWrittenByOneProcessIsReadByAnother) {
    int exit_code = -1;
    run_and_capture(std::string(KORVANE_EXE) + " reg add \"HKCU\\" + base() +
                        "\" /v FromChild /t REG_DWORD /d 42 /f",
                    exit_code);
    ASSERT_EQ(exit_code, 0);
    auto key = Key::open(Hive::CurrentUser, base(), Access::All);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key->query_value("fromchild")->data, dword(42));

    ASSERT_TRUE(key->set_value("FromParent", type::kSz, reg_sz_bytes("hello")).ok());
    const std::string listing = run_and_capture(
        std::string(KORVANE_EXE) + " reg query \"HKCU\\" + base() + "\" /v FromParent", exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_NE(listing.find("    FromParent    REG_SZ    hello\n"), std::string::npos) << listing;
}

TEST_F(SimRegistryTest, ConcurrentThreadsLoseNoWrite) {
    constexpr int kPerThread = 1000;
    auto writer = [this](char prefix) {
        for (int i = 0; i < kPerThread; ++i) {
            auto key = Key::create(Hive::CurrentUser, base(), Access::All);
            ASSERT_TRUE(key.ok());
            ASSERT_TRUE(key->set_value(prefix + std::to_string(i), type::kDword, dword(i)).ok());
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    auto key = Key::open(Hive::CurrentUser, base(), Access::Read);
    const auto values = key->values();
    ASSERT_TRUE(values.ok());
    EXPECT_EQ(values->size(), 2u * kPerThread);
    EXPECT_EQ(key->query_value("a999")->data, dword(999));
    EXPECT_EQ(key->query_value("b0")->data, dword(0));
}

TEST_F(SimRegistryTest, ProcessKilledMidWriteLeavesAReadableRegistry) {
    ASSERT_TRUE(Key::create(Hive::CurrentUser, base(), Access::All).ok());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (std::uint32_t i = 0;; ++i) {
            auto key = Key::create(Hive::CurrentUser, base() + "\\" + std::to_string(i % 50), Access::All);
            if (key) (void)key->set_value("v" + std::to_string(i), type::kBinary, Bytes(512, 0xAB));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((sim_root() / "registry.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    auto parent = Key::open(Hive::CurrentUser, base(), Access::Read);
    ASSERT_TRUE(parent.ok());
    const auto children = parent->subkey_names();
    ASSERT_TRUE(children.ok());
    EXPECT_FALSE(children->empty()) << "the child wrote for 300 ms";
    for (const std::string& name : *children) {
        auto key = Key::open(Hive::CurrentUser, base() + "\\" + name, Access::Read);
        ASSERT_TRUE(key.ok());
        const auto values = key->values();
        ASSERT_TRUE(values.ok());
        for (const NamedValue& value : *values) EXPECT_EQ(value.value.data, Bytes(512, 0xAB));
    }
    EXPECT_TRUE(Key::create(Hive::CurrentUser, base() + "\\after", Access::All).ok());
}

TEST_F(SimRegistryTest, HandleOfADeletedKeyFails) {
    auto key = Key::create(Hive::CurrentUser, base() + "\\Doomed", Access::All);
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(delete_key_tree(Hive::CurrentUser, base() + "\\Doomed").ok());
    EXPECT_EQ(key->set_value("v", type::kDword, dword(1)).error().code, 1018u);
}

TEST_F(SimRegistryTest, MachineKeysNeedElevationOnlyForWriting) {
    write_machine_json(R"({"elevated": false})");
    const char* subkey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_TRUE(Key::open(Hive::LocalMachine, subkey, Access::Read).ok());
    EXPECT_EQ(Key::open(Hive::LocalMachine, subkey, Access::Write).error().code, 5u);
    EXPECT_EQ(Key::create(Hive::LocalMachine, "SOFTWARE\\New", Access::All).error().code, 5u);
    EXPECT_EQ(delete_key_tree(Hive::LocalMachine, subkey).error().code, 5u);
    EXPECT_TRUE(Key::create(Hive::CurrentUser, base(), Access::All).ok());
}

}  // namespace
}  // namespace korvane::platform::registry
