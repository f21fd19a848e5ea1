// The startup-program commands against the registry (the simulated one, or Wine's). Entries get
// names of their own, so that the machine's other startup programs do not disturb the checks;
// the test stand-in for PowerShell answers the folder script with nothing.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "services/startup_programs/scripts.h"
#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::services::startup_programs {
namespace {

namespace reg = platform::registry;
using Bytes = std::vector<std::uint8_t>;

// The Run keys hold the startup entries themselves; the StartupApproved keys below hold only their
// switches, under the same value name or, for shortcuts, the file name.
constexpr const char* kUserRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kMachineRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kUserApprovedRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr const char* kMachineApprovedRun =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr const char* kUserApprovedFolder =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
// The 32-bit view of the machine-wide Run key, addressed by its full path. Its switches are not
// under WOW6432Node but in Run32, next to the ordinary approved key.
constexpr const char* kMachineRun32 = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kMachineApprovedRun32 =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32";
constexpr const char* kMachineApprovedFolder =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

// Only the lowest bit of the first byte decides: 3 is binary 11, so off, and 2 is binary 10, so
// on. The eleven zeros fill the value to the twelve bytes that the switch command is expected to
// write.
Bytes off_value() { return {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
Bytes on_value() { return {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// Test values go in through put() under a prefixed name, commands run through caller_, and
// listed() gives back just the entries with that prefix. Whatever a test or a command may have
// written is recorded in written_, which TearDown works through.
class StartupProgramsTest : public testing::RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        // A fresh number for each test keeps its entries apart from the machine's own and from any
        // left by an earlier run that was cut short.
        std::random_device device;
        prefix_ = "KorvaneTest" + std::to_string(device() % 1000000) + "_";
    }

    // Wine's registry outlives the test: take out every value the test put in.
    void TearDown() override {
        // Results are ignored on purpose: many recorded values were never written, because tests
        // also record places that a command is expected to leave alone.
        for (const auto& [hive, subkey, name] : written_) {
            if (auto key = reg::Key::open(hive, subkey, reg::Access::Write)) (void)key->delete_value(name);
        }
        // Comes last, so that the deletions above still reach the registry that the test wrote to.
        RegistrySandbox::TearDown();
    }

    std::string named(const std::string& name) const { return prefix_ + name; }

    // Creates the key if it is missing and records the value once it is written. A failed ASSERT
    // returns from this helper only; the calling test runs on and is reported as failed.
    void put(reg::Hive hive, const char* subkey, const std::string& name, std::uint32_t type, const Bytes& data) {
        auto key = reg::Key::create(hive, subkey, reg::Access::All);
        ASSERT_TRUE(key.ok()) << key.error().message;
        ASSERT_TRUE(key->set_value(name, type, data).ok());
        remember(hive, subkey, name);
    }

    // Call this directly for values that a command will write, since put() never sees those. The
    // subkey is kept as a bare pointer, so pass one of the constants above or another string that
    // outlives the test.
    void remember(reg::Hive hive, const char* subkey, const std::string& name) {
        written_.emplace_back(hive, subkey, name);
    }

    // This test's entries from list_startup_programs, in the listed order.
    std::vector<Json> listed() {
        // ASSERT needs a function that returns void, so a failed reply is reported with EXPECT and
        // then answered with an empty list.
        const Reply reply = caller_.call("list_startup_programs");
        EXPECT_TRUE(reply.ok());
        std::vector<Json> ours;
        if (!reply.ok()) return ours;
        for (const Json& entry : *reply) {
            // The prefix check keeps the order of the reply, so tests can compare the sorting as
            // well as the content.
            if (entry.at("name").get<std::string>().starts_with(prefix_)) ours.push_back(entry);
        }
        return ours;
    }

    // Takes the name without the prefix and adds it here, unlike put() and remember(), which want
    // the full name.
    Json entry(const std::string& name, const std::string& command, const char* hive, bool enabled) const {
        return Json{{"name", named(name)}, {"command", command}, {"hive", hive}, {"enabled", enabled}};
    }

    testing::FakePowerShell powershell_;
    testing::CommandCaller caller_;

private:
    std::string prefix_;
    std::vector<std::tuple<reg::Hive, const char*, std::string>> written_;
};

TEST_F(StartupProgramsTest, ListsTheTextValuesOfBothRunKeys) {
    // Blanks and line breaks around the command are trimmed, while the quotes and arguments inside
    // it are kept.
    put(reg::Hive::CurrentUser, kUserRun, named("Sz"), reg::type::kSz, platform::reg_sz_bytes("  \"C:\\A\\a.exe\" --tray \r\n"));
    // The listing must show the variable as written: the expected command still says
    // %ProgramFiles%.
    put(reg::Hive::CurrentUser, kUserRun, named("Expand"), reg::type::kExpandSz,
        platform::reg_sz_bytes("%ProgramFiles%\\B\\b.exe"));
    // The strings of a multi-string value come back as one command, joined by a line feed:
    // "one\ntwo".
    put(reg::Hive::CurrentUser, kUserRun, named("Multi"), reg::type::kMultiSz, platform::reg_multi_sz_bytes({"one", "two"}));
    put(reg::Hive::CurrentUser, kUserRun, named("Dword"), reg::type::kDword, {1, 0, 0, 0});
    // These bytes would read as the text "a" in UTF-16, so the entry's absence below shows that
    // the value's type decides, not its content.
    put(reg::Hive::CurrentUser, kUserRun, named("Binary"), reg::type::kBinary, {'a', 0, 0, 0});
    put(reg::Hive::LocalMachine, kMachineRun, named("Machine"), reg::type::kSz, platform::reg_sz_bytes("m.exe"));

    const std::vector<Json> expected = {
        entry("Expand", "%ProgramFiles%\\B\\b.exe", "HKCU", true),
        entry("Machine", "m.exe", "HKLM", true),
        entry("Multi", "one\ntwo", "HKCU", true),
        entry("Sz", "\"C:\\A\\a.exe\" --tray", "HKCU", true),
    };
    const std::vector<Json> got = listed();
    EXPECT_EQ(got, expected);
    // Guards the got[0] on the next line, which would be undefined on an empty vector.
    ASSERT_FALSE(got.empty());
    // With position 0, rfind can match only at the very start, so a result of 0 means that the
    // text begins with the "name" key.
    EXPECT_EQ(got[0].dump().rfind("{\"name\":", 0), 0u);  // keys in the documented order

    // The folder listing went to PowerShell as the fixed script, through the runner.
    const auto runs = powershell_.runs();
    // One listing must start PowerShell exactly once. runs() has already removed the runner's own
    // prologue, so the last argument can be compared with the bare script.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].at("args"), Json::array({"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                                               "-Command", kStartupFolderScript}));
}

// A missing or empty value counts as on. Otherwise 0x06 (binary 110) is on and 0x07 (binary 111)
// is off, whatever bytes follow, and DwordThree shows that the value's type does not matter.
TEST_F(StartupProgramsTest, ApprovedValueDecidesByTheLowestBitOfItsFirstByte) {
    struct ApprovedCase {
        const char* name;
        // nullopt writes no value at all, while an empty Bytes writes a value without data; the
        // two are separate cases.
        std::optional<Bytes> approved;
        std::uint32_t type;
        bool enabled;
    };
    const ApprovedCase cases[] = {
        {"None", std::nullopt, reg::type::kBinary, true},
        {"Empty", Bytes{}, reg::type::kBinary, true},
        {"On", on_value(), reg::type::kBinary, true},
        {"Off", off_value(), reg::type::kBinary, false},
        {"Six", Bytes{0x06, 0xAA, 0xBB}, reg::type::kBinary, true},
        {"Seven", Bytes{0x07}, reg::type::kBinary, false},
        {"DwordThree", Bytes{3, 0, 0, 0}, reg::type::kDword, false},
    };
    std::vector<Json> expected;
    for (const ApprovedCase& c : cases) {
        put(reg::Hive::CurrentUser, kUserRun, named(c.name), reg::type::kSz, platform::reg_sz_bytes("x.exe"));
        if (c.approved) put(reg::Hive::CurrentUser, kUserApprovedRun, named(c.name), c.type, *c.approved);
        expected.push_back(entry(c.name, "x.exe", "HKCU", c.enabled));
    }
    // Each Run key has its own StartupApproved key.
    put(reg::Hive::LocalMachine, kMachineRun, named("MachineOff"), reg::type::kSz, platform::reg_sz_bytes("x.exe"));
    put(reg::Hive::LocalMachine, kMachineApprovedRun, named("MachineOff"), reg::type::kBinary, off_value());
    put(reg::Hive::CurrentUser, kUserRun, named("UserOnly"), reg::type::kSz, platform::reg_sz_bytes("x.exe"));
    // An off switch in the machine-wide key under a user entry's name must not touch that entry:
    // UserOnly is expected to be enabled.
    put(reg::Hive::LocalMachine, kMachineApprovedRun, named("UserOnly"), reg::type::kBinary, off_value());
    expected.push_back(entry("MachineOff", "x.exe", "HKLM", false));
    expected.push_back(entry("UserOnly", "x.exe", "HKCU", true));

    std::vector<Json> got = listed();
    // This test is about the switches, not the order. The expected list is in the order of the
    // cases, so both sides are sorted in the same plain way before they are compared.
    const auto by_name = [](const Json& a, const Json& b) { return a.at("name") < b.at("name"); };
    std::sort(got.begin(), got.end(), by_name);
    std::sort(expected.begin(), expected.end(), by_name);
    EXPECT_EQ(got, expected);
}

// In plain byte order "Beta" and "Zeta" would come before "alpha". Zeta comes from the other hive,
// so the test also shows that the two keys' entries are sorted as one list.
TEST_F(StartupProgramsTest, SortsByNameIgnoringLetterCase) {
    put(reg::Hive::LocalMachine, kMachineRun, named("Zeta"), reg::type::kSz, platform::reg_sz_bytes("z"));
    put(reg::Hive::CurrentUser, kUserRun, named("alpha"), reg::type::kSz, platform::reg_sz_bytes("a"));
    put(reg::Hive::CurrentUser, kUserRun, named("Beta"), reg::type::kSz, platform::reg_sz_bytes("b"));
    const std::vector<Json> got = listed();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].at("name"), named("alpha"));
    EXPECT_EQ(got[1].at("name"), named("Beta"));
    EXPECT_EQ(got[2].at("name"), named("Zeta"));
}

// Each case switches a name off and on again, checks the exact value at the expected place, and
// then checks that no other approved key got a value under either form of the name.
TEST_F(StartupProgramsTest, SwitchingWritesTwelveBytesWhereWindowsReadsTheSwitch) {
    struct SwitchCase {
        const char* hive;
        reg::Hive target_hive;
        const char* target_key;
        const char* value_suffix;  // shortcuts are switched by their file name
    };
    // The hive text is matched with its letter case: "HKLM" goes to the machine's key, but "hklm"
    // falls back to the user's Run switch, as "Registry" does.
    const SwitchCase cases[] = {
        {"HKCU", reg::Hive::CurrentUser, kUserApprovedRun, ""},
        {"hkcu", reg::Hive::CurrentUser, kUserApprovedRun, ""},
        {"Registry", reg::Hive::CurrentUser, kUserApprovedRun, ""},
        {"hklm", reg::Hive::CurrentUser, kUserApprovedRun, ""},
        {"HKLM", reg::Hive::LocalMachine, kMachineApprovedRun, ""},
        {"Folder", reg::Hive::CurrentUser, kUserApprovedFolder, ".lnk"},
        {"FolderAll", reg::Hive::LocalMachine, kMachineApprovedFolder, ".lnk"},
    };
    // Serves twice: for recording what TearDown must delete, and for looking for stray writes.
    const std::tuple<reg::Hive, const char*> all_keys[] = {{reg::Hive::CurrentUser, kUserApprovedRun},
                                                           {reg::Hive::LocalMachine, kMachineApprovedRun},
                                                           {reg::Hive::LocalMachine, kMachineApprovedRun32},
                                                           {reg::Hive::CurrentUser, kUserApprovedFolder},
                                                           {reg::Hive::LocalMachine, kMachineApprovedFolder}};
    int case_number = 0;
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.hive);
        // Registry names ignore letter case, so the hive text alone would not keep cases apart.
        const std::string name = named("Switch" + std::to_string(++case_number));
        const std::string value_name = name + c.value_suffix;
        // Recorded before the first call, so that a write to a wrong place is cleaned up too, even
        // when an ASSERT ends the test early.
        for (const auto& [hive, key] : all_keys) {
            remember(hive, key, name);
            remember(hive, key, name + ".lnk");
        }

        const Reply off = caller_.call("set_startup_enabled", {{"name", name}, {"hive", c.hive}, {"enabled", false}});
        ASSERT_TRUE(off.ok()) << off.error();
        // The command has no result of its own; success is a JSON null.
        EXPECT_EQ(*off, Json(nullptr));
        // Compares the type and all twelve bytes, so a shorter value with the right first byte
        // would fail.
        EXPECT_EQ(read(c.target_hive, c.target_key, value_name).value(), (reg::Value{reg::type::kBinary, off_value()}));

        // Switching on overwrites the value with the on bytes; the value is not deleted, although
        // a missing one would also count as on.
        ASSERT_TRUE(caller_.call("set_startup_enabled", {{"name", name}, {"hive", c.hive}, {"enabled", true}}).ok());
        EXPECT_EQ(read(c.target_hive, c.target_key, value_name).value(), (reg::Value{reg::type::kBinary, on_value()}));

        for (const auto& [hive, key] : all_keys) {
            for (const std::string& other : {name, name + ".lnk"}) {
                // Skips the one place that was meant to be written. The key is compared as text
                // through string_view, since comparing two char pointers would compare addresses.
                if (hive == c.target_hive && std::string_view(key) == c.target_key && other == value_name) continue;
                EXPECT_FALSE(read(hive, key, other).ok()) << key << " " << other;
            }
        }
    }
}

// 32-bit installers write the machine-wide Run key's 32-bit view; Windows switches those entries
// under StartupApproved\Run32.
TEST_F(StartupProgramsTest, ThirtyTwoBitMachineEntriesListAndSwitchUnderRun32) {
    // Updater and Agent exist only in the 32-bit view. Agent starts with an off value in Run32 and
    // must list as disabled, while its hive is still given as plain HKLM.
    put(reg::Hive::LocalMachine, kMachineRun32, named("Updater"), reg::type::kSz, platform::reg_sz_bytes("u32.exe"));
    put(reg::Hive::LocalMachine, kMachineRun32, named("Agent"), reg::type::kSz, platform::reg_sz_bytes("a32.exe"));
    put(reg::Hive::LocalMachine, kMachineApprovedRun32, named("Agent"), reg::type::kBinary, off_value());
    // One name in both views: listed twice, and one switch turns both.
    put(reg::Hive::LocalMachine, kMachineRun32, named("Both"), reg::type::kSz, platform::reg_sz_bytes("b32.exe"));
    put(reg::Hive::LocalMachine, kMachineRun, named("Both"), reg::type::kSz, platform::reg_sz_bytes("b64.exe"));
    // The switch calls below may write to either key, so both names are recorded for both keys.
    for (const char* key : {kMachineApprovedRun, kMachineApprovedRun32}) {
        remember(reg::Hive::LocalMachine, key, named("Updater"));
        remember(reg::Hive::LocalMachine, key, named("Both"));
    }

    // The two "Both" entries tie in the sort and keep the order in which they were read, the
    // ordinary view before the 32-bit one.
    EXPECT_EQ(listed(), (std::vector<Json>{entry("Agent", "a32.exe", "HKLM", false), entry("Both", "b64.exe", "HKLM", true),
                                           entry("Both", "b32.exe", "HKLM", true),
                                           entry("Updater", "u32.exe", "HKLM", true)}));

    // No Run value called Updater exists in the ordinary view, so the switch must land in Run32
    // alone.
    ASSERT_TRUE(caller_.call("set_startup_enabled", {{"name", named("Updater")}, {"hive", "HKLM"}, {"enabled", false}}).ok());
    EXPECT_EQ(read(reg::Hive::LocalMachine, kMachineApprovedRun32, named("Updater")).value(),
              (reg::Value{reg::type::kBinary, off_value()}));
    EXPECT_FALSE(read(reg::Hive::LocalMachine, kMachineApprovedRun, named("Updater")).ok());

    // The caller gives only a name and "HKLM", which cannot say which view is meant, so a name
    // found in both gets the off value in both approved keys.
    ASSERT_TRUE(caller_.call("set_startup_enabled", {{"name", named("Both")}, {"hive", "HKLM"}, {"enabled", false}}).ok());
    for (const char* key : {kMachineApprovedRun, kMachineApprovedRun32}) {
        EXPECT_EQ(read(reg::Hive::LocalMachine, key, named("Both")).value(), (reg::Value{reg::type::kBinary, off_value()}))
            << key;
    }
    // Index 1 is the b64.exe entry, after Agent at 0, as in the full listing above.
    EXPECT_EQ(listed()[1], entry("Both", "b64.exe", "HKLM", false));
}

// Joins the two commands: the listing must read back what the switch command wrote, with no
// approved value prepared by the test.
TEST_F(StartupProgramsTest, SwitchedOffEntryListsAsDisabled) {
    put(reg::Hive::CurrentUser, kUserRun, named("Tray"), reg::type::kSz, platform::reg_sz_bytes("tray.exe"));
    remember(reg::Hive::CurrentUser, kUserApprovedRun, named("Tray"));
    ASSERT_TRUE(caller_.call("set_startup_enabled", {{"name", named("Tray")}, {"hive", "HKCU"}, {"enabled", false}}).ok());
    EXPECT_EQ(listed(), std::vector<Json>{entry("Tray", "tray.exe", "HKCU", false)});
    // The Run value itself is left as it was.
    EXPECT_EQ(platform::reg_sz_text(read(reg::Hive::CurrentUser, kUserRun, named("Tray")).value().data), "tray.exe");
}

TEST_F(StartupProgramsTest, SwitchingNeedsAllThreeArguments) {
    // In turn: "enabled" is missing, "enabled" is a string and not a boolean, and "name" is a
    // number.
    const Json bad[] = {
        {{"name", "x"}, {"hive", "HKCU"}},
        {{"name", "x"}, {"hive", "HKCU"}, {"enabled", "true"}},
        {{"name", 1}, {"hive", "HKCU"}, {"enabled", true}},
    };
    // The name "x" has no prefix and is not recorded for deletion, because a refused call is
    // expected to write nothing.
    for (const Json& args : bad) {
        const Reply reply = caller_.call("set_startup_enabled", args);
        ASSERT_FALSE(reply.ok());
        // The argument's name between the backticks is left open, as it differs from case to case.
        EXPECT_TRUE(reply.error().starts_with("invalid args `")) << reply.error();
        EXPECT_NE(reply.error().find("` for command `set_startup_enabled`: "), std::string::npos) << reply.error();
    }
}

}  // namespace
}  // namespace korvane::services::startup_programs
