// A batch killed part-way: the real program runs a large registry-only batch and is killed with
// SIGKILL while it writes. The journal it leaves must load as it is (not set aside) and hold the
// user's value of every registry value the batch had changed before the kill. The program takes
// its tweaks from a catalogue a refresh kept, signed for this test, since a batch of the built-in
// catalogue's registry-only tweaks ends before it can be killed part-way.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/catalogue_start.h"
#include "platform/machine_data.h"
#include "services/web_service/catalogue_store.h"
#include "tests/support/catalogue_signing.h"
#include "tests/support/signature_fixtures.h"
#include "tests/tweaks/journal_fixture.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/journal.h"

extern char** environ;

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

constexpr int kTweaks = 600;
// A key the built-in catalogue writes (mouse_acceleration's), so that a catalogue may write it.
constexpr std::string_view kKeyPath = "HKCU:\\Control Panel\\Mouse";
constexpr std::string_view kSubkey = "Control Panel\\Mouse";
// The user's own value of each, and what the tweak sets it to.
std::uint32_t user_value(int i) { return 100000 + static_cast<std::uint32_t>(i); }

class JournalCrashTest : public testing::JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        testing::set_environment("KORVANE_CATALOGUE_PUBKEY", testing::catalogue_public_key());
    }
    void TearDown() override {
        testing::unset_environment("KORVANE_CATALOGUE_PUBKEY");
        JournalTest::TearDown();
    }

    static std::string value_name(int i) { return "V" + std::to_string(i); }
    static std::string tweak_id(int i) { return "crash" + std::to_string(i); }

    // One tweak per value, kept as a refresh keeps its catalogue, for the program to take up.
    static void keep_crash_catalogue() {
        ASSERT_EQ(app::start_catalogue(), std::nullopt);
        ASSERT_EQ(tweaks::registry_roots()->refusal(kKeyPath), std::nullopt) << "the built-in catalogue no longer writes it";
        Json entries = Json::object();
        for (int i = 0; i < kTweaks; ++i) {
            Json entry{{"Path", std::string(kKeyPath)}, {"Name", value_name(i)}, {"Value", std::to_string(i)}, {"Type", "DWord"},
                       {"OriginalValue", "<RemoveEntry>"}};
            entries[tweak_id(i)] = Json{{"name", "Crash " + std::to_string(i)}, {"registry", Json::array({entry})}};
        }
        const std::string catalogue = entries.dump();
        const std::string signature =
            testing::sign_with_catalogue_key(catalogue, "version:" + std::to_string(tweaks::builtin_catalogue_version()));
        ASSERT_FALSE(signature.empty());
        const auto folder = platform::machine_data_folder();
        ASSERT_TRUE(folder) << folder.error().message;
        std::ofstream(*folder / services::web_service::kKeptCatalogueName, std::ios::binary) << catalogue;
        std::ofstream(*folder / services::web_service::kKeptSignatureName, std::ios::binary) << signature;
    }

    static std::string batch_args() {
        Json items = Json::array();
        for (int i = 0; i < kTweaks; ++i) items.push_back(Json{{"id", tweak_id(i)}});
        // No restore point: the stand-in PowerShell of the fixture makes none.
        return Json{{"items", std::move(items)}, {"restorePoint", "skip"}}.dump();
    }

    // How many values hold the tweak's value now (the batch has written them).
    int changed_count() const {
        auto key = reg::Key::open(reg::Hive::CurrentUser, std::string(kSubkey), reg::Access::Read);
        if (!key) return 0;
        auto values = key->values();
        if (!values) return 0;
        int changed = 0;
        for (const auto& value : *values) {
            const auto& b = value.value.data;
            const std::uint32_t now = b.size() == 4 ? b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24) : 0;
            if (now == static_cast<std::uint32_t>(std::stoi(value.name.substr(1)))) ++changed;
        }
        return changed;
    }
};

TEST_F(JournalCrashTest, KilledBatchLeavesAJournalHoldingEveryValueChangedBeforeTheKill) {
    ASSERT_NO_FATAL_FAILURE(keep_crash_catalogue());
    {
        auto key = reg::Key::create(reg::Hive::CurrentUser, std::string(kSubkey), reg::Access::Write);
        ASSERT_TRUE(key.ok());
        for (int i = 0; i < kTweaks; ++i) {
            const std::uint32_t v = user_value(i);
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
            ASSERT_TRUE(key->set_value(value_name(i), reg::type::kDword, bytes).ok());
        }
    }
    const std::string program = KORVANE_EXE;
    const std::string args = batch_args();
    const std::string devnull = "/dev/null";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, devnull.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, devnull.c_str(), O_WRONLY, 0);
    std::vector<std::string> argv_text = {program, "invoke", "apply_tweaks_batch", args};
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Killed once a good part of the batch has written, well before its end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int seen = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        seen = changed_count();
        if (seen >= kTweaks / 6) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before the kill: the test proves nothing";

    const int changed = changed_count();
    ASSERT_GT(changed, 0);
    ASSERT_LT(changed, kTweaks) << "the batch ended before the kill: the test proves nothing";

    const std::string bytes = file_bytes(journal_file());
    const auto records = journal::parse(bytes);
    ASSERT_TRUE(records.ok()) << records.error();
    int checked = 0;
    for (int i = 0; i < kTweaks; ++i) {
        if (dword(std::string(kSubkey), value_name(i)) != static_cast<std::uint32_t>(i)) continue;
        ++checked;
        const std::string tweak = tweak_id(i);
        const auto found = std::find_if(records->begin(), records->end(),
                                        [&tweak](const journal::Record& record) { return record.tweak_id == tweak; });
        ASSERT_NE(found, records->end()) << tweak << " was changed with no record of the user's value";
        const std::uint32_t v = user_value(i);
        EXPECT_EQ(found->previous, (reg::Value{reg::type::kDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                                                 static_cast<std::uint8_t>(v >> 16),
                                                                 static_cast<std::uint8_t>(v >> 24)}}));
    }
    EXPECT_EQ(checked, changed);
    // The program's own reader takes it as it is.
    const auto loaded = journal::load();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->size(), records->size());
    EXPECT_TRUE(set_aside_files().empty());
    std::cout << "killed after " << changed << " of " << kTweaks << " values; journal held " << records->size()
              << " records\n";
}

}  // namespace
}  // namespace korvane::tweaks
