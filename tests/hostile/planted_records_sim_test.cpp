// Records planted where a program of the signed-in user (or an earlier Korvane) left them, against
// the elevated core: what it writes, undoes and believes applied comes from records only
// administrators can write, and from the catalogue's own definitions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/activity_log/activity_log.h"
#include "platform/registry.h"
#include "platform/user_sid.h"
#include "platform/utf16.h"
#include "services/tweak_workflow/record_migration.h"
#include "services/tweak_workflow/restore_point_step.h"
#include "tests/support/command_call.h"
#include "tests/support/fixture_catalogue.h"
#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/applied_state.h"
#include "tweaks/journal.h"

namespace korvane::tweaks {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using Bytes = std::vector<std::uint8_t>;

// These paths carry no hive, so the same constant serves put() and get(), which take the hive
// separately, and the definitions, which prefix "HKLM:\\" or "HKCU:\\".
constexpr std::string_view kPolicyKey = "SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient";
constexpr std::string_view kMachineKey = "SOFTWARE\\KorvanePlanted";
constexpr std::string_view kUserKey = "Software\\KorvanePlanted";
// kPlanted spells this key out in full. Change both together, or the check that the key is absent
// would look at a key that nothing could have written.
constexpr std::string_view kHostileKey = "SOFTWARE\\KorvaneHostile";

// DWORD data is little-endian, so {7, 0, 0, 0} is 7.
const reg::Value kDword0{reg::type::kDword, {0, 0, 0, 0}};
const reg::Value kDword1{reg::type::kDword, {1, 0, 0, 0}};
const reg::Value kDword7{reg::type::kDword, {7, 0, 0, 0}};

// The last argument is what a restore falls back on without a recorded value: "0" puts a 0 back,
// "<RemoveEntry>" deletes the value.
RegEntry value_of_tweak(std::string path, std::string name, std::string value, std::string original) {
    return RegEntry{std::move(path), std::move(name), std::move(value), "DWord", std::move(original)};
}

// Runs bridge commands against a simulated machine whose catalogue holds three one-value tweaks:
// one machine-wide, one per-user and one deprecated. Tests plant records straight into the
// registry or the journal files, then compare what the commands report with what the registry
// holds afterwards.
class PlantedRecordsTest : public testing::TweakEngineTest {
protected:
    void SetUp() override {
        TweakEngineTest::SetUp();
        TweakDef machine;
        machine.registry = {value_of_tweak("HKLM:\\" + std::string(kMachineKey), "M", "1", "<RemoveEntry>")};
        TweakDef user;
        user.registry = {value_of_tweak("HKCU:\\" + std::string(kUserKey), "U", "1", "0")};
        TweakDef llmnr;
        // The tweak's own value is 0 and its undo deletes the value, so a wrongly run restore
        // shows up as a missing EnableMulticast.
        llmnr.registry = {value_of_tweak("HKLM:\\" + std::string(kPolicyKey), "EnableMulticast", "0", "<RemoveEntry>")};
        testing::install_catalogue(Json{
            {"machine_tweak", testing::catalogue_entry(machine, Json{{"name", "Machine"}})},
            {"user_tweak", testing::catalogue_entry(user, Json{{"name", "User"}})},
            {"disable_llmnr", testing::catalogue_entry(llmnr, Json{{"name", "Disable LLMNR"},
                                                                   {"deprecated", true},
                                                                   {"auto_restore_deprecated", true}})},
        });
    }

    // A failed ASSERT here returns from put() only; the calling test is marked failed but runs on.
    static void put(reg::Hive hive, std::string_view subkey, const std::string& name, const reg::Value& value) {
        auto key = reg::Key::create(hive, subkey, reg::Access::All);
        ASSERT_TRUE(key.ok()) << key.error().message;
        ASSERT_TRUE(key->set_value(name, value.type, value.data).ok());
    }
    // Any failed read comes back as nullopt, so an empty result means "could not be read", of
    // which "not there" is one case.
    static std::optional<reg::Value> get(reg::Hive hive, std::string_view subkey, const std::string& name) {
        auto value = read(hive, std::string(subkey), name);
        if (!value) return std::nullopt;
        return std::move(value).value();
    }
    static bool applied(const std::string& tweak) {
        const auto ids = applied_tweak_ids();
        return std::find(ids.begin(), ids.end(), tweak) != ids.end();
    }
    // Changes the simulated machine in the middle of a test, such as the signed-in user or whether
    // the process is elevated. The fixture and bridge_ stay the same, so later calls run as the
    // new user.
    void become(const std::string& json) const { write_machine_json(json); }

    // The path is fixed to the account "Me" and does not follow become().
    fs::path old_journal_file() const { return sim_root() / "Users/Me/AppData/Roaming/Korvane/change-journal.json"; }
    fs::path machine_journal_file() const { return sim_root() / "ProgramData/Korvane/change-journal.json"; }
    // The temporary stream closes at the end of its statement, so the bytes are on disk before the
    // next call reads the file. An existing file is replaced whole.
    static void write_file(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A record in the old per-user journal's format (version 1, no "user").
    static std::string old_journal(const std::vector<journal::Record>& records) {
        // Only the type is taken from a record's previous value; the data written is the fixed
        // DWORD 1. Pass records whose previous value is kDword1 or absent, or the file will not
        // say what the record says. An absent value gives null for both type and data.
        Json items = Json::array();
        for (const auto& record : records) {
            items.push_back(Json{{"tweak", record.tweak_id},
                                 {"path", record.path},
                                 {"name", record.name},
                                 {"type", record.previous ? Json(record.previous->type) : Json(nullptr)},
                                 {"data", record.previous ? Json("AQAAAA==") : Json(nullptr)},  // DWORD 1
                                 {"recorded_at", record.recorded_at}});
        }
        return Json{{"format", "korvane-change-journal"}, {"version", 1}, {"records", items}}.dump();
    }
    static void plant_old_marker(const std::string& tweak) {
        put(reg::Hive::CurrentUser, "Software\\Korvane\\Applied", tweak, kDword1);
    }

    testing::CommandCaller bridge_;
};

// The tweak id is a real catalogue entry, but path and name are not the ones its definition sets
// (KorvanePlanted, "M"). A restore that followed this record would write 1 under KorvaneHostile.
const journal::Record kPlanted{"machine_tweak", "HKLM:\\SOFTWARE\\KorvaneHostile", "Planted", kDword1, "2026-01-01T00:00:00Z"};

TEST_F(PlantedRecordsTest, AJournalRecordOfAValueTheDefinitionDoesNotNameIsNeverWritten) {
    struct Case {
        const char* where;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"the old per-user journal, with the user's marker",
         [this] {
             // The journal record alone does not make the tweak count as applied; the marker does,
             // and the check after planting depends on it.
             write_file(old_journal_file(), old_journal({kPlanted}));
             plant_old_marker("machine_tweak");
             (void)services::tweak_workflow::move_records_from_profile();
         }},
        {"the machine's journal, beside the tweak's own record",
         [this] {
             // A failed ASSERT leaves only this lambda. The applied() check in the loop then stops
             // the test.
             ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", "machine_tweak"}}).ok());
             auto held = journal::load();
             ASSERT_TRUE(held.ok());
             // The file is rewritten directly, without journal::add_records, and keeps the genuine
             // record of "M". The restore therefore has one record to follow and one to ignore.
             held->push_back(kPlanted);
             write_file(machine_journal_file(), journal::serialise(*held));
         }},
    };
    // Both cases share one registry and journal, so the second starts from what the first one's
    // restore left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.plant();
        // Without an applied tweak the restore might have nothing to do, and the checks below
        // would pass without proving anything.
        ASSERT_TRUE(applied("machine_tweak"));
        const Reply restored = bridge_.call("restore_previous_values", Json{{"tweakId", "machine_tweak"}});
        ASSERT_TRUE(restored.ok()) << restored.error();
        // Looks for the key, not the value, so even creating it empty fails the test.
        EXPECT_FALSE(key_exists(reg::Hive::LocalMachine, std::string(kHostileKey)))
            << "HKLM\\SOFTWARE\\KorvaneHostile\\Planted was written";
        // This bites in the second case: apply set "M" to 1 where there was no value, so the
        // restore must delete it. In the first case "M" was not set at all.
        EXPECT_FALSE(get(reg::Hive::LocalMachine, kMachineKey, "M").has_value()) << "the tweak's own value is put back";
    }
}

// disable_llmnr is deprecated and restored at launch when applied; a marker alone must not switch
// LLMNR back on where an administrator has it off.
TEST_F(PlantedRecordsTest, TheDeprecatedRestoreLeavesAnAdministratorsValue) {
    // This is the same 0 the tweak would set, so the value alone cannot show whether the tweak or
    // an administrator put it there. Only the marker's origin can.
    put(reg::Hive::LocalMachine, kPolicyKey, "EnableMulticast", kDword0);
    plant_old_marker("disable_llmnr");
    (void)services::tweak_workflow::move_records_from_profile();
    const Reply forged = bridge_.call("restore_deprecated_tweaks");
    ASSERT_TRUE(forged.ok()) << forged.error();
    EXPECT_EQ(*forged, Json::array()) << "the user's marker is not the machine's";
    // Had the marker been honoured, "<RemoveEntry>" would have deleted this value.
    EXPECT_EQ(get(reg::Hive::LocalMachine, kPolicyKey, "EnableMulticast"), kDword0);

    // The machine's own marker restores the value while it holds the tweak's 0, and leaves one
    // an administrator changed since, saying so.
    record_applied("disable_llmnr", AppliedScope::Machine, 0);
    // 7 is not the 0 the tweak sets, which is how the restore can tell that someone changed it
    // since.
    put(reg::Hive::LocalMachine, kPolicyKey, "EnableMulticast", kDword7);
    const Reply changed = bridge_.call("restore_deprecated_tweaks");
    ASSERT_TRUE(changed.ok()) << changed.error();
    EXPECT_EQ(*changed, Json::parse(R"([{"id": "disable_llmnr", "error": null, "left_alone": ["EnableMulticast"]}])"));
    EXPECT_EQ(get(reg::Hive::LocalMachine, kPolicyKey, "EnableMulticast"), kDword7);
    // The marker goes even though the value was left alone, so the tweak no longer counts as
    // applied.
    EXPECT_FALSE(applied("disable_llmnr"));
    const auto log = activity_log::load_log();
    // front() on an empty log would be undefined behaviour, so this has to stop the test first.
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("left as it is: EnableMulticast"), std::string::npos) << log.front();

    // The previous restore cleared the marker, so it is recorded again. With the value back at 0
    // the restore now deletes it.
    record_applied("disable_llmnr", AppliedScope::Machine, 0);
    put(reg::Hive::LocalMachine, kPolicyKey, "EnableMulticast", kDword0);
    ASSERT_TRUE(bridge_.call("restore_deprecated_tweaks").ok());
    EXPECT_FALSE(get(reg::Hive::LocalMachine, kPolicyKey, "EnableMulticast").has_value());
}

// Two administrator accounts on one machine: "Me" applies, "Bob" signs in after.
TEST_F(PlantedRecordsTest, ASecondAdministratorSeesMachineWideRecordsAndNeverTheFirstAccountsOwn) {
    // Both values start at 7, which neither definition mentions. A 7 that comes back can only be
    // from a record, not from the fallbacks ("<RemoveEntry>" for "M", "0" for "U").
    put(reg::Hive::LocalMachine, kMachineKey, "M", kDword7);
    put(reg::Hive::CurrentUser, kUserKey, "U", kDword7);
    ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", "machine_tweak"}}).ok());
    ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", "user_tweak"}}).ok());
    const auto first_sid = platform::current_user_sid();

    become(R"({"user": "Bob"})");
    // If the switch of user did not take effect, the rest of the test would compare Me with
    // himself.
    ASSERT_NE(platform::current_user_sid(), first_sid);
    EXPECT_EQ(applied_tweak_ids(), std::vector<std::string>{"machine_tweak"});
    EXPECT_FALSE(get(reg::Hive::CurrentUser, kUserKey, "U").has_value()) << "Bob's hive is his own";

    // Applying the machine-wide tweak again keeps Me's record of the value before it.
    ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", "machine_tweak"}}).ok());
    // Bob's restore of the per-user tweak, not applied for him: the definition's OriginalValue in
    // his own hive; Me's recorded 7 is not his.
    ASSERT_TRUE(bridge_.call("restore_previous_values", Json{{"tweakId", "user_tweak"}}).ok());
    // A 7 here would mean that Me's record had been used for Bob.
    EXPECT_EQ(get(reg::Hive::CurrentUser, kUserKey, "U"), kDword0);
    // Applied and restored for him, his own value comes back.
    put(reg::Hive::CurrentUser, kUserKey, "U", reg::Value{reg::type::kDword, {5, 0, 0, 0}});
    ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", "user_tweak"}}).ok());
    ASSERT_TRUE(bridge_.call("restore_previous_values", Json{{"tweakId", "user_tweak"}}).ok());
    // 5 differs from the fallback 0, the tweak's 1 and Me's 7, so it can only come from Bob's own
    // record.
    EXPECT_EQ(get(reg::Hive::CurrentUser, kUserKey, "U"), (reg::Value{reg::type::kDword, {5, 0, 0, 0}}));
    // "M" already held 1 when Bob applied the tweak again. Had that apply replaced the record,
    // this restore would give 1 instead of 7.
    const Reply undone = bridge_.call("restore_previous_values", Json{{"tweakId", "machine_tweak"}});
    ASSERT_TRUE(undone.ok()) << undone.error();
    EXPECT_EQ(get(reg::Hive::LocalMachine, kMachineKey, "M"), kDword7) << "the value before Me's apply";

    become(R"({"user": "Me"})");
    EXPECT_EQ(applied_tweak_ids(), std::vector<std::string>{"user_tweak"}) << "Bob undid the machine's";
    EXPECT_EQ(get(reg::Hive::CurrentUser, kUserKey, "U"), kDword1) << "Me's value as the tweak set it";
    ASSERT_TRUE(bridge_.call("restore_previous_values", Json{{"tweakId", "user_tweak"}}).ok());
    EXPECT_EQ(get(reg::Hive::CurrentUser, kUserKey, "U"), kDword7) << "Me's record survived Bob's restore";
}

TEST_F(PlantedRecordsTest, AnUnelevatedProcessWritesNoRecord) {
    become(R"({"elevated": false})");
    const Reply refused = bridge_.call("apply_tweak", Json{{"tweakId", "user_tweak"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("change journal: Cannot open Korvane's data folder: Access is denied."), std::string::npos)
        << refused.error();
    // Apply writes the journal before the registry, so a journal that cannot be opened stops it
    // with "U" still absent.
    EXPECT_FALSE(get(reg::Hive::CurrentUser, kUserKey, "U").has_value()) << "nothing changes before it is recorded";

    // These three calls hand the test no error to check; their failure shows only in the empty
    // state read back below. journal::add_records does report its failure.
    record_applied("machine_tweak", AppliedScope::Machine, 2, "x");
    record_applied("user_tweak", AppliedScope::User, 2, "x");
    services::tweak_workflow::record_restore_point();
    EXPECT_TRUE(applied_tweak_ids().empty());
    EXPECT_FALSE(services::tweak_workflow::restore_point_recorded());
    EXPECT_FALSE(fs::exists(machine_journal_file()));
    EXPECT_FALSE(journal::add_records({kPlanted}).ok());

    // Records in the old places stay where they are for an elevated start.
    plant_old_marker("machine_tweak");
    // The journal holds no records, yet the file and the marker are enough for the migration to
    // report that it found something.
    write_file(old_journal_file(), old_journal({}));
    const auto migration = services::tweak_workflow::move_records_from_profile();
    EXPECT_TRUE(migration.found);
    EXPECT_FALSE(migration.moved);
    EXPECT_TRUE(get(reg::Hive::CurrentUser, "Software\\Korvane\\Applied", "machine_tweak").has_value());
    EXPECT_TRUE(fs::exists(old_journal_file()));
    EXPECT_TRUE(applied_tweak_ids().empty());
}

TEST_F(PlantedRecordsTest, TheOldRecordsMoveOnceWithOneLineAndWhatCannotBeTrustedStaysBehind) {
    plant_old_marker("machine_tweak");
    plant_old_marker("user_tweak");
    plant_old_marker("disable_llmnr");  // deprecated: its marker would start a write on its own
    plant_old_marker("not_in_the_catalogue");
    // Asked about versions 4 and 5 further down, the tweak is expected back once: 4 matches what
    // is planted here and 5 does not.
    put(reg::Hive::CurrentUser, "Software\\Korvane\\AppliedVersion", "machine_tweak", reg::Value{reg::type::kDword, {4, 0, 0, 0}});
    put(reg::Hive::CurrentUser, "Software\\Korvane", "RestoreState",
        reg::Value{reg::type::kSz, platform::reg_sz_bytes("created")});
    const journal::Record user_record{"user_tweak", "HKCU:\\" + std::string(kUserKey), "U", kDword1, "2026-01-01T00:00:00Z"};
    // Same path and name as user_record, so the tweak id missing from the catalogue is the only
    // ground for dropping it.
    const journal::Record unknown{"not_in_the_catalogue", "HKCU:\\" + std::string(kUserKey), "U", kDword1, "2026-01-01T00:00:00Z"};
    write_file(old_journal_file(), old_journal({user_record, kPlanted, unknown}));

    const auto moved = services::tweak_workflow::move_records_from_profile();
    EXPECT_TRUE(moved.moved);
    // Four markers and three journal records were planted. Two markers and one record move; the
    // other four are dropped: the markers of disable_llmnr and not_in_the_catalogue, and the
    // records kPlanted and unknown. The version and RestoreState values are not in these counts.
    EXPECT_EQ(moved.markers, 2u);
    EXPECT_EQ(moved.journal_records, 1u);
    EXPECT_EQ(moved.dropped, 4u);

    EXPECT_EQ(applied_tweak_ids(), (std::vector<std::string>{"machine_tweak", "user_tweak"})) << "machine-wide first";
    EXPECT_EQ(stale_tweak_ids({{"machine_tweak", 4}, {"machine_tweak", 5}}), std::vector<std::string>{"machine_tweak"});
    EXPECT_FALSE(services::tweak_workflow::restore_point_recorded()) << "a claim of a restore point is not taken";
    auto user_sid = platform::current_user_sid();
    const auto records = journal::load();
    ASSERT_TRUE(records.ok()) << records.error();
    // The old format names no user, so the migration adds the SID of the account whose profile
    // held the record. Everything else must arrive unchanged.
    journal::Record expected = user_record;
    expected.user = user_sid;
    EXPECT_EQ(*records, std::vector<journal::Record>{expected});

    // Dropped entries are deleted along with the moved ones, so nothing is left for a later run to
    // pick up.
    EXPECT_FALSE(key_exists(reg::Hive::CurrentUser, "Software\\Korvane\\Applied"));
    EXPECT_FALSE(key_exists(reg::Hive::CurrentUser, "Software\\Korvane\\AppliedVersion"));
    EXPECT_FALSE(get(reg::Hive::CurrentUser, "Software\\Korvane", "RestoreState").has_value());
    EXPECT_FALSE(fs::exists(old_journal_file()));
    const auto log = activity_log::load_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("records moved from this account's profile to the machine's: 2 applied, 1 journal records; 4 not "
                          "taken; the restore-point record is not carried over"),
              std::string::npos)
        << log[0];

    // With the old places emptied, a second run finds nothing and adds no line to the log.
    const auto again = services::tweak_workflow::move_records_from_profile();
    EXPECT_FALSE(again.found);
    EXPECT_EQ(activity_log::load_log().size(), 1u) << "once";
}

}  // namespace
}  // namespace korvane::tweaks
