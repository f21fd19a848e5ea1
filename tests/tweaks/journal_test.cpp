// The change journal: the user's own values recorded before apply and put back exactly by
// restore_previous_values; the first record wins; a journal that cannot be written stops the
// apply before any change; a damaged one is set aside; drift and the preview commands.
#include "tweaks/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "core/activity_log/activity_log.h"
#include "tests/support/command_call.h"
#include "tests/support/fixture_catalogue.h"
#include "tests/tweaks/journal_fixture.h"
#include "tweaks/applied_state.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;
using testing::JournalTest;

using Bytes = std::vector<std::uint8_t>;

// Reads the applied ids afresh on every call, so a test can ask before and after an operation and
// get the state of that moment.
bool is_applied(const std::string& tweak_id) {
    const auto ids = applied_tweak_ids();
    return std::find(ids.begin(), ids.end(), tweak_id) != ids.end();
}

// Builds the bytes of a REG_SZ: a low byte and a zero high byte for each character, then a
// two-byte terminator. "seven" becomes 12 bytes, five pairs and the ending zeros. The input must
// be ASCII, since the high byte is fixed at zero.
Bytes utf16z(const std::string& ascii) {
    Bytes bytes;
    for (char c : ascii) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Helpers that act on the registry and the journal around the engine. A test plants the user's
// value with put, runs apply, undo or restore, then compares value_of and records with what it
// planted. Both registry helpers work under base() in the current user's hive, where the entries
// made by entry() live too.
class ChangeJournalTest : public JournalTest {
protected:
    // Writes straight to the registry, so the journal learns nothing of it; this is how tests play
    // the user or another program. The key is created on demand, so no earlier apply is needed. A
    // failed ASSERT here ends only this helper: the test is marked failed but goes on.
    void put(const std::string& name, const reg::Value& value) const {
        auto key = reg::Key::create(reg::Hive::CurrentUser, base(), reg::Access::Write);
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(key->set_value(name, value.type, value.data).ok());
    }
    // A failed read comes back as nullopt, the same answer as for a value that does not exist.
    // Tests therefore compare it directly with a record's previous, where nullopt means the value
    // was absent.
    std::optional<reg::Value> value_of(const std::string& name) const {
        auto value = read(reg::Hive::CurrentUser, base(), name);
        if (!value) return std::nullopt;
        return std::move(value).value();
    }
    TweakDef def_of(std::vector<RegEntry> entries) const {
        TweakDef def;
        def.registry = std::move(entries);
        return def;
    }
    // A journal that cannot be read gives an empty list, but the EXPECT has failed the test by
    // then, so a caller checking for empty() cannot pass on a read error.
    std::vector<journal::Record> records(const std::string& tweak_id) const {
        auto found = journal::records_of(tweak_id);
        EXPECT_TRUE(found.ok()) << (found ? "" : found.error());
        return found ? *found : std::vector<journal::Record>{};
    }
};

// DWORD data is little-endian, so {7, 0, 0, 0} is 7. In most tests 7 is the user's own value, 0 is
// what the tweak writes and 1 is the definition's OriginalValue. As the three differ, the value
// found at the end shows which source it came from.
const reg::Value kDword7{reg::type::kDword, {7, 0, 0, 0}};
const reg::Value kDword0{reg::type::kDword, {0, 0, 0, 0}};
const reg::Value kDword1{reg::type::kDword, {1, 0, 0, 0}};

// One round trip for each kind of earlier value: plant it, apply, check the record, restore, check
// the registry. OriginalValue is 1 here and no case starts with 1, so a restore that used the
// definition instead of the journal would fail in every case, the absent one included.
TEST_F(ChangeJournalTest, RestorePutsBackTheUsersOwnValueWithItsTypeOrDeletesWhatWasAbsent) {
    struct Case {
        const char* what;
        std::optional<reg::Value> before;
    };
    const Case cases[] = {
        {"DWORD 7, as reg add makes it", kDword7},
        {"a text where the tweak writes a DWORD", reg::Value{reg::type::kSz, utf16z("seven")}},
        {"binary", reg::Value{reg::type::kBinary, {1, 2, 0xff}}},
        {"a multi-string, which no definition can write", reg::Value{reg::type::kMultiSz, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}},
        {"an empty QWORD-typed value", reg::Value{reg::type::kQword, {}}},
        {"absent", std::nullopt},
    };
    // The counter gives each case its own value name and tweak id, V0 to V5, so a value or record
    // left by one case cannot satisfy the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "V" + std::to_string(n++);
        // The absent case plants nothing, so the apply has to record that there was no value.
        if (c.before) put(name, *c.before);
        const std::string tweak = id("restore" + name);
        const TweakDef def = def_of({entry(name, "0", "DWord", "1")});

        ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
        EXPECT_EQ(value_of(name), kDword0);
        const auto held = records(tweak);
        ASSERT_EQ(held.size(), 1u);
        // Compares type and bytes together. An empty QWORD must be recorded as a value with no
        // data, which is not the same as nullopt.
        EXPECT_EQ(held[0].previous, c.before);

        const auto restored = restore_previous_values(tweak, def, ExplorerRestart::AfterScript);
        ASSERT_TRUE(restored.ok()) << restored.error();
        // For the absent case this expects nullopt: the restore has to delete the 0 that the apply
        // wrote, not set it to some default.
        EXPECT_EQ(value_of(name), c.before);
        EXPECT_FALSE(is_applied(tweak));
        EXPECT_TRUE(records(tweak).empty()) << "the records go with the tweak";
    }
}

// The counterpart of the restore test: V goes from 7 to 0 on apply and to 1 on undo, so the
// recorded 7 is not used. The records must still go, or a later operation would meet a record of a
// finished apply.
TEST_F(ChangeJournalTest, UndoStillWritesOriginalValueAndDropsTheRecords) {
    put("V", kDword7);
    const std::string tweak = id("undo");
    const TweakDef def = def_of({entry("V", "0", "DWord", "1")});
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    ASSERT_TRUE(undo_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(value_of("V"), kDword1) << "undo writes the definition's OriginalValue, not the journal's";
    EXPECT_TRUE(records(tweak).empty());
}

TEST_F(ChangeJournalTest, ApplyingAgainKeepsTheFirstRecordedValue) {
    put("V", kDword7);
    const std::string tweak = id("again");
    ASSERT_TRUE(apply_tweak(tweak, def_of({entry("V", "0")}), ExplorerRestart::AfterScript).ok());
    // The copy is taken before the second apply, because at that moment the registry holds the
    // tweak's own 0. Recording again would store that 0 as the previous value and lose the 7.
    const auto first = records(tweak);
    ASSERT_TRUE(apply_tweak(tweak, def_of({entry("V", "5")}), ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(value_of("V"), (reg::Value{reg::type::kDword, {5, 0, 0, 0}}));
    EXPECT_EQ(records(tweak), first) << "our own 0 must not replace the user's 7";

    // A value a newer definition adds is recorded beside the first one; the same value spelt
    // in another letter case and hive form is the same value.
    const TweakDef grown = def_of({RegEntry{"HKEY_CURRENT_USER\\" + base(), "v", "6", "DWord", "1"}, entry("W", "1")});
    // The grown definition names V as "v" under HKEY_CURRENT_USER. If the match went by exact
    // text, the apply would add a third record holding 5, the value of the second apply. Two
    // records are expected: the untouched first one, then W, which did not exist.
    ASSERT_TRUE(apply_tweak(tweak, grown, ExplorerRestart::AfterScript).ok());
    const auto now = records(tweak);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], first[0]);
    EXPECT_EQ(now[1].name, "W");
    EXPECT_EQ(now[1].previous, std::nullopt);

    // The restore has to find the record made for "V" through the definition's "v" spelling. It
    // brings back 7, past both the 0 and the 5 written in between, and deletes W.
    ASSERT_TRUE(restore_previous_values(tweak, grown, ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(value_of("V"), kDword7);
    EXPECT_EQ(value_of("W"), std::nullopt);
}

// The definition given to the restore decides which values are touched, and the journal only
// supplies what to write. A record whose value has left the definition is dropped with the others,
// without being written back.
TEST_F(ChangeJournalTest, RestoreWritesOnlyTheValuesTheDefinitionNames) {
    put("Old", kDword7);
    const std::string tweak = id("mixed");
    ASSERT_TRUE(apply_tweak(tweak, def_of({entry("Old", "0")}), ExplorerRestart::AfterScript).ok());
    // The catalogue's newer definition no longer names Old and adds New, applied before the
    // journal kept anything (its value is set directly here).
    put("New", kDword0);
    const TweakDef newer = def_of({entry("New", "0", "DWord", "1")});
    // Two sources meet in one call: New has no record and gets its OriginalValue 1, while Old has
    // a record of 7 but is not in the definition, so it keeps the 0 from the apply.
    ASSERT_TRUE(restore_previous_values(tweak, newer, ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(value_of("New"), kDword1) << "nothing recorded: the definition's OriginalValue";
    EXPECT_EQ(value_of("Old"), kDword0) << "a record of a value the definition does not name writes nothing";
    EXPECT_TRUE(records(tweak).empty());
}

// Records left behind by an undo whose forget did not happen (planted back here) steer nothing:
// a restore of the tweak, not applied, puts back OriginalValue, and the next apply records the
// value as it is now. A record whose value still holds the tweak's own (a failed apply left it)
// stays the first one.
TEST_F(ChangeJournalTest, StaleRecordsNeverSteerARestore) {
    put("V", kDword7);
    const std::string tweak = id("stale");
    const TweakDef def = def_of({entry("V", "0", "DWord", "1")});
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    // A copy of the whole journal while the tweak is applied, holding the record of 7. Writing
    // these bytes back after the undo gives the state in which the tweak is not applied but its
    // record is still there.
    const std::string with_record = file_bytes(journal_file());
    ASSERT_TRUE(undo_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    write_journal_file(with_record);
    ASSERT_EQ(records(tweak).size(), 1u);

    // A third value, different from the stale 7, the tweak's 0 and the OriginalValue 1, so each
    // possible outcome can be told apart.
    const reg::Value kDword9{reg::type::kDword, {9, 0, 0, 0}};
    put("V", kDword9);  // the user's value now
    ASSERT_TRUE(restore_previous_values(tweak, def, ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(value_of("V"), kDword1) << "the stale record's 7 must not come back";

    // Planted a second time so that the apply starts with the stale record in place, whatever the
    // restore above did with it.
    write_journal_file(with_record);
    put("V", kDword9);
    // V holds 9, which is not what the tweak writes, so the recorded 7 no longer describes the
    // user's value. The apply must replace that record with one of 9, and the restore below then
    // brings back 9.
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    ASSERT_EQ(records(tweak).size(), 1u);
    EXPECT_EQ(records(tweak)[0].previous, kDword9) << "recorded anew";
    ASSERT_TRUE(restore_previous_values(tweak, def, ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(value_of("V"), kDword9);

    // A failed apply leaves the tweak's own value and its record; the retry keeps the record.
    put("V", kDword7);
    TweakDef failing = def;
    failing.apply_script = "fake:exit=1";
    // The registry value is already 0 when the script fails. At the retry V therefore holds what
    // the tweak itself writes, and recording it anew would give 0 as the user's value. The record
    // of 7 has to survive both applies.
    ASSERT_FALSE(apply_tweak(tweak, failing, ExplorerRestart::AfterScript).ok());
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    ASSERT_EQ(records(tweak).size(), 1u);
    EXPECT_EQ(records(tweak)[0].previous, kDword7);
}

// By the time the records are dropped the registry has been changed back, so a journal failure
// there must not turn the undo into an error. The undo reports success and the activity log
// carries the leftover records.
TEST_F(ChangeJournalTest, AForgetThatFailsIsLoggedAndTheUndoStands) {
    put("V", kDword7);
    const std::string tweak = id("unforgotten");
    const TweakDef def = def_of({entry("V", "0", "DWord", "1")});
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    // A journal that cannot be read (a folder in its place) cannot be changed either.
    std::filesystem::remove(journal_file());
    // The file has to be removed first, because a folder cannot be created under a name that a
    // file holds.
    std::filesystem::create_directories(journal_file());
    ASSERT_TRUE(undo_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    EXPECT_EQ(value_of("V"), kDword1);
    EXPECT_FALSE(is_applied(tweak));
    const auto log = activity_log::load_log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find("The change journal still holds the records of " + tweak), std::string::npos) << log.front();
}

// The undo script's exit code 4 makes the restore fail. The tweak has to stay listed as applied
// and keep its record, since without the record a second attempt could no longer find the user's
// 7.
TEST_F(ChangeJournalTest, FailedRestoreKeepsTheTweakAppliedWithItsRecords) {
    put("V", kDword7);
    const std::string tweak = id("stuck");
    TweakDef def = def_of({entry("V", "0")});
    def.undo_script = "fake:exit=4";
    ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok());
    const auto restored = restore_previous_values(tweak, def, ExplorerRestart::AfterScript);
    ASSERT_FALSE(restored.ok());
    EXPECT_TRUE(is_applied(tweak));
    EXPECT_EQ(records(tweak).size(), 1u);
}

// Recording comes before the first registry write, and an apply that cannot record must stop
// there. Each case spoils the journal in its own way and expects the user's 7 to be untouched.
TEST_F(ChangeJournalTest, ApplyChangesNothingWhenTheJournalCannotBeKept) {
    struct Case {
        const char* what;
        // Run after the folder has been removed, so it builds the obstacle from nothing: a file
        // under the folder's name, or a folder under the journal's name.
        std::function<void()> spoil;
        std::string error_start;
    };
    const Case cases[] = {
        {"the Korvane folder is a file",
         [this] { std::ofstream(folder(), std::ios::trunc) << "x"; },
         "change journal: Cannot open Korvane's data folder: "},
        {"the journal is a folder, which cannot be read",
         [this] { std::filesystem::create_directories(journal_file()); },
         "change journal: Cannot read the change journal: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's obstacle. After the first case the path is a plain file, and
        // remove_all deletes that as well as a folder.
        std::filesystem::remove_all(folder());
        put("V", kDword7);
        c.spoil();
        const std::string tweak = id("blocked");
        const auto applied = apply_tweak(tweak, def_of({entry("V", "0")}), ExplorerRestart::AfterScript);
        ASSERT_FALSE(applied.ok());
        // rfind with position 0 can match only at the start, so this is a prefix test. What
        // follows the prefix is left open.
        EXPECT_EQ(applied.error().rfind("[" + tweak + "] " + c.error_start, 0), 0u) << applied.error();
        EXPECT_EQ(value_of("V"), kDword7) << "no value changes before its record is on disk";
        EXPECT_FALSE(is_applied(tweak));
        EXPECT_TRUE(set_aside_files().empty()) << "an unreadable journal is not damaged: it stays";
    }
}

TEST_F(ChangeJournalTest, DamagedJournalIsSetAsideWithALogLineAndANewOneStarts) {
    // The sound journal is checked first, so that the cases built from it, one with a byte order
    // mark in front and one with a zero byte and more text behind, are refused for the addition
    // alone.
    const std::string good = journal::serialise({journal::Record{"t", "HKCU:\\X", "V", kDword7, "2026-12-16T07:30:00Z"}});
    ASSERT_TRUE(journal::parse(good).ok());
    const std::string record_head = R"({"format": "korvane-change-journal", "version": 1, "records": [)";
    const std::string current_head = R"({"format": "korvane-change-journal", "version": 2, "records": [)";
    // Beyond broken JSON, the list fixes how strict the reader is. The version must be a whole
    // number it knows, so 3 and 1.0 both fail. Type and data must be there and agree: type 4 with
    // null data is refused. Version 2 also needs "user", as text or null. HKCU:\X names one key
    // below the hive's root, so created_keys may not be 2.
    const std::string cases[] = {
        "{",
        "",
        "\xEF\xBB\xBF" + good,
        good + std::string(1, '\0') + "[]",
        "[]",
        R"({"format": "other", "version": 1, "records": []})",
        R"({"format": "korvane-change-journal", "version": 3, "records": []})",
        R"({"format": "korvane-change-journal", "version": 1.0, "records": []})",
        R"({"format": "korvane-change-journal", "version": 1, "records": {}})",
        record_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": 4, "data": "B=A=", "recorded_at": ""}]})",
        record_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": 4, "data": null, "recorded_at": ""}]})",
        record_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": -1, "data": "", "recorded_at": ""}]})",
        record_head + R"({"tweak": 5, "path": "HKCU:\\X", "name": "V", "type": null, "data": null, "recorded_at": ""}]})",
        record_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "recorded_at": ""}]})",
        current_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": null, "data": null, "recorded_at": ""}]})",
        current_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": null, "data": null, "user": 5, "recorded_at": ""}]})",
        // More keys made than the path names (the hive's root among them), or not a count.
        current_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": null, "data": null, "user": null, "recorded_at": "", "created_keys": 2}]})",
        current_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": null, "data": null, "user": null, "recorded_at": "", "created_keys": -1}]})",
        current_head + R"({"tweak": "t", "path": "HKCU:\\X", "name": "V", "type": null, "data": null, "user": null, "recorded_at": "", "created_keys": "1"}]})",
        // Deeper than the format nests, and larger than any journal: refused before parsing.
        current_head + std::string(100000, '[') + "]}",
        current_head + "], \"pad\": \"" + std::string(17 * 1024 * 1024, 'x') + "\"}",
    };
    // Each damaged text must load as an empty journal rather than as an error, with the file moved
    // to a new name and a log line saying where. The log is read from the front, so the newest
    // entry is expected first.
    for (const std::string& damaged : cases) {
        // Two of the cases are very long, about 100 thousand characters and 17 MB, so only the
        // start goes into the trace.
        SCOPED_TRACE(damaged.substr(0, 120));
        write_journal_file(damaged);
        const auto loaded = journal::load();
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_TRUE(loaded->empty());
        const auto aside = set_aside_files();
        ASSERT_EQ(aside.size(), 1u);
        // Compared inside EXPECT_TRUE, because a failing EXPECT_EQ would print both strings, up to
        // 17 MB each.
        EXPECT_TRUE(file_bytes(aside[0]) == damaged) << "set aside as it was, never emptied";
        EXPECT_FALSE(std::filesystem::exists(journal_file()));
        const auto log = activity_log::load_log();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.front().find("The change journal could not be read"), std::string::npos) << log.front();
        EXPECT_NE(log.front().find("set aside as " + aside[0].filename().string()), std::string::npos) << log.front();
        // Removed so that the next round again finds exactly one file set aside.
        std::filesystem::remove(aside[0]);
    }

    // After the set-aside, apply records into a new journal.
    write_journal_file("{");
    put("V", kDword7);
    const std::string tweak = id("fresh");
    // No load is called here: the apply itself has to set the damaged file aside and then write
    // its record to a new journal, which leaves one set-aside file and one record.
    ASSERT_TRUE(apply_tweak(tweak, def_of({entry("V", "0")}), ExplorerRestart::AfterScript).ok());
    ASSERT_EQ(records(tweak).size(), 1u);
    EXPECT_EQ(records(tweak)[0].previous, kDword7);
    EXPECT_EQ(set_aside_files().size(), 1u);
}

// Works on text alone, through serialise and parse, and so needs no fixture, folder or registry.
TEST(ChangeJournalFileTest, ReadsBackEveryRecordExactly) {
    // Chosen for what a text format easily loses: an empty value name, quotes and a non-ASCII
    // letter in an id, bytes 0, 10 and 13 in the data, and a type that needs all 32 unsigned bits.
    // "Empty" has a type but no bytes and must not come back as an absent value.
    const std::vector<journal::Record> records = {
        {"a", "HKCU:\\Software\\X", "V", kDword7, "2026-12-16T07:30:00Z", "S-1-5-21-1-2-3-1001"},
        {"a", "HKLM:\\SOFTWARE\\Y", "", std::nullopt, "2026-12-16T07:30:01Z", std::nullopt, 2},
        {"b \"quoted\" é", "HKCU\\Z", "Name", reg::Value{reg::type::kBinary, {0, 255, 10, 13}}, "2026-12-16T07:30:02Z"},
        {"b", "HKCU\\Z", "Empty", reg::Value{reg::type::kSz, {}}, "2026-12-16T07:30:03Z"},
        {"c", "HKCU\\Z", "Odd", reg::Value{0xFFFFFFFFu, {1}}, "2026-12-16T07:30:04Z"},
    };
    const auto parsed = journal::parse(journal::serialise(records));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, records);
    // Fixes the exact bytes of the format, with one record on each line. The data is Base64, so 7,
    // 0, 0, 0 becomes "BwAAAA==". An absent value has null for both type and data, and
    // created_keys is written for the record that has 2 but left out of the one that sets none.
    EXPECT_EQ(journal::serialise({records[0], records[1]}),
              "{\"format\": \"korvane-change-journal\", \"version\": 2, \"records\": [\n"
              "  {\"tweak\":\"a\",\"path\":\"HKCU:\\\\Software\\\\X\",\"name\":\"V\",\"type\":4,\"data\":\"BwAAAA==\","
              "\"user\":\"S-1-5-21-1-2-3-1001\",\"recorded_at\":\"2026-12-16T07:30:00Z\"},\n"
              "  {\"tweak\":\"a\",\"path\":\"HKLM:\\\\SOFTWARE\\\\Y\",\"name\":\"\",\"type\":null,\"data\":null,"
              "\"user\":null,\"recorded_at\":\"2026-12-16T07:30:01Z\",\"created_keys\":2}\n"
              "]}\n");
    EXPECT_TRUE(journal::parse(journal::serialise({})).ok());

    // The journal of earlier versions, without "user", still reads (for moving it once).
    const auto old = journal::parse(
        R"({"format": "korvane-change-journal", "version": 1, "records": [)"
        R"({"tweak": "a", "path": "HKCU:\\Software\\X", "name": "V", "type": 4, "data": "BwAAAA==", "recorded_at": "2026-12-16T07:30:00Z"}]})");
    ASSERT_TRUE(old.ok()) << old.error();
    // The expected record names no user, so an entry of version 1 must read as one whose user is
    // not known, not as one with an empty name.
    EXPECT_EQ(*old, (std::vector<journal::Record>{{"a", "HKCU:\\Software\\X", "V", kDword7, "2026-12-16T07:30:00Z"}}));
}

// The bridge commands, as the page calls them, each tweak resolved through a catalogue of the
// test's own definitions.
class ChangeJournalCommandTest : public ChangeJournalTest {
protected:
    static Json item(const std::string& tweak) { return Json{{"id", tweak}}; }
    // Makes `entries` (id to definition) the catalogue in use.
    static void install(const std::vector<std::pair<std::string, Json>>& entries) {
        // Starts from an empty object, so only the given entries can be resolved afterwards. If an
        // id appears twice, the later entry wins.
        Json catalogue = Json::object();
        for (const auto& [tweak, entry] : entries) catalogue[tweak] = entry;
        testing::install_catalogue(std::move(catalogue));
    }
    testing::CommandCaller bridge_;
};

// The journal may hold records of tweaks that are not applied, as after a failed apply, and the
// command must leave those out. Three records exist here, and the answer has the two of the
// applied tweak in the order its definition names them.
TEST_F(ChangeJournalCommandTest, GetChangeJournalListsTheRecordsOfAppliedTweaksOnly) {
    put("V", kDword7);
    const std::string applied = id("applied");
    const std::string failed = id("failed");
    ASSERT_TRUE(apply_tweak(applied, def_of({entry("V", "0"), entry("Gone", "1")}), ExplorerRestart::AfterScript).ok());
    TweakDef failing = def_of({entry("F", "1")});
    failing.apply_script = "fake:exit=1";
    ASSERT_FALSE(apply_tweak(failed, failing, ExplorerRestart::AfterScript).ok());
    ASSERT_EQ(records(failed).size(), 1u) << "its record stays for the next attempt";

    const Reply answer = bridge_.call("get_change_journal");
    ASSERT_TRUE(answer.ok()) << answer.error();
    ASSERT_EQ(answer->size(), 2u) << answer->dump();
    const Json& first = (*answer)[0];
    EXPECT_EQ(first["tweakId"], applied);
    EXPECT_EQ(first["path"], base_path());
    EXPECT_EQ(first["name"], "V");
    EXPECT_EQ(first["previousType"], "REG_DWORD");
    // Values reach the page as text, so the DWORD 7 is the string "7". A value that was absent has
    // null for both type and value, as "Gone" shows below.
    EXPECT_EQ(first["previous"], "7");
    EXPECT_TRUE(std::regex_match(first["recordedAt"].get<std::string>(),
                                 std::regex(R"(20\d\d-[01]\d-[0-3]\dT[0-2]\d:[0-5]\d:[0-5]\dZ)")))
        << first["recordedAt"];
    EXPECT_EQ((*answer)[1]["name"], "Gone");
    EXPECT_TRUE((*answer)[1]["previousType"].is_null());
    EXPECT_TRUE((*answer)[1]["previous"].is_null());
}

TEST_F(ChangeJournalCommandTest, RestorePreviousValuesAnswersAsUndoDoes) {
    put("V", kDword7);
    const std::string tweak = id("cmd");
    const std::string unreadable = id("unreadable");
    install({{tweak, testing::catalogue_entry(def_of({entry("V", "0", "DWord", "1")}))},
             {unreadable, testing::catalogue_entry(def_of({RegEntry{"HKXX\\A", "V", "0", "DWord", "1"}}))}});
    ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", tweak}}).ok());
    EXPECT_EQ(value_of("V"), kDword0);

    const Reply restored = bridge_.call("restore_previous_values", Json{{"tweakId", tweak}});
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(*restored, tweak + ": restored");
    EXPECT_EQ(value_of("V"), kDword7);
    EXPECT_FALSE(is_applied(tweak));

    ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", tweak}}).ok());
    // The call sends a definition along with the id. The command must refuse it although the tweak
    // is applied and has a record that could be restored: definitions come from the catalogue, not
    // from the caller.
    const Reply refused =
        bridge_.call("restore_previous_values", Json{{"tweakId", tweak}, {"tweakDef", testing::catalogue_entry(def_of({}))}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), definition_refusal("tweakDef"));
    EXPECT_EQ(value_of("V"), kDword0) << "a refused restore changes nothing";
    EXPECT_TRUE(is_applied(tweak));

    // A definition whose registry path is no key path never gets as far as the registry.
    const Reply bad_hive = bridge_.call("restore_previous_values", Json{{"tweakId", unreadable}});
    ASSERT_FALSE(bad_hive.ok());
    EXPECT_EQ(bad_hive.error(), unreadable + ": registry: \"HKXX\\A\" is not a registry key path");
}

// Drift is reported only for applied tweaks and only for values that differ from the definition. E
// holds 7 where its definition says 0, but its tweak is not applied, so it does not count. An id
// the catalogue lacks is passed over here without an error, unlike in the preview.
TEST_F(ChangeJournalCommandTest, CheckDriftNamesTheValuesChangedBehindKorvanesBack) {
    const std::string drifting = id("drifting");
    const std::string steady = id("steady");
    const std::string not_applied = id("idle");
    const TweakDef drifting_def = def_of({entry("A", "0"), entry("B", "1", "String"), entry("C", "2")});
    const TweakDef steady_def = def_of({entry("D", "0")});
    install({{drifting, testing::catalogue_entry(drifting_def)},
             {steady, testing::catalogue_entry(steady_def)},
             {not_applied, testing::catalogue_entry(def_of({entry("E", "0")}))}});
    ASSERT_TRUE(apply_tweak(drifting, drifting_def, ExplorerRestart::AfterScript).ok());
    ASSERT_TRUE(apply_tweak(steady, steady_def, ExplorerRestart::AfterScript).ok());
    put("E", kDword7);
    const Json items = Json::array({item(drifting), item(steady), item(not_applied), item("no_such_tweak")});
    const Reply clean = bridge_.call("check_drift", Json{{"items", items}});
    ASSERT_TRUE(clean.ok()) << clean.error();
    EXPECT_EQ(*clean, Json::array());

    // A Windows update turns A back and removes B; C is left alone.
    put("A", kDword7);
    // Deleted directly, so the engine knows nothing of it. The report must show a missing value as
    // null in both current and currentType.
    ASSERT_TRUE(reg::Key::open(reg::Hive::CurrentUser, base(), reg::Access::Write)->delete_value("B").ok());
    const Reply drifted = bridge_.call("check_drift", Json{{"items", items}});
    ASSERT_TRUE(drifted.ok()) << drifted.error();
    // The whole answer is compared, so the unchanged C and the steady tweak must not appear in it,
    // not even with an empty list.
    EXPECT_EQ(*drifted, Json::parse(R"([{"id": ")" + drifting + R"(", "values": [
        {"path": )" + Json(base_path()).dump() + R"(, "name": "A", "expected": "0", "expectedType": "REG_DWORD",
         "current": "7", "currentType": "REG_DWORD"},
        {"path": )" + Json(base_path()).dump() + R"(, "name": "B", "expected": "1", "expectedType": "REG_SZ",
         "current": null, "currentType": null}]}])"));

    // Re-apply (as the Recovery screen's button does) clears it.
    const Reply again =
        bridge_.call("apply_tweaks_batch", Json{{"items", Json::array({items[0]})}, {"restorePoint", "skip"}});
    ASSERT_TRUE(again.ok()) << again.error();
    // Each result is a pair of id and error, and null means the apply succeeded. Only the drifting
    // tweak was sent, so one pair is expected.
    EXPECT_EQ((*again)["results"], Json::array({Json::array({drifting, nullptr})}));
    EXPECT_EQ(*bridge_.call("check_drift", Json{{"items", items}}), Json::array());
}

// Drift of an entry with options compares with the option it was applied with, or the one named.
TEST_F(ChangeJournalCommandTest, CheckDriftComparesWithTheOptionApplied) {
    // Both options write the same value L, one as 1 and the other as 2, so what counts as drift
    // depends wholly on the option compared with.
    const std::string tweak = id("layout");
    install({{tweak, Json{{"name", "Layout"},
                          {"options", Json::array({testing::catalogue_entry(def_of({entry("L", "1")}), {{"id", "one"}}),
                                                   testing::catalogue_entry(def_of({entry("L", "2")}), {{"id", "two"}})})}}}});
    ASSERT_TRUE(bridge_.call("apply_tweak", Json{{"tweakId", tweak}, {"option", "two"}}).ok());
    ASSERT_EQ(dword(base(), "L"), 2u);
    EXPECT_EQ(*bridge_.call("check_drift", Json{{"items", Json::array({item(tweak)})}}), Json::array())
        << "the recorded option, not the first, is what the values are held to";
    // Naming an option overrides the recorded one. L holds 2 from the apply, so against "one" the
    // same registry state is now a drift, with 1 expected and 2 found.
    const Reply named = bridge_.call("check_drift", Json{{"items", Json::array({Json{{"id", tweak}, {"option", "one"}}})}});
    ASSERT_TRUE(named.ok());
    ASSERT_EQ(named->size(), 1u) << named->dump();
    EXPECT_EQ((*named)[0]["values"][0]["expected"], "1");
    EXPECT_EQ((*named)[0]["values"][0]["current"], "2");
}

// Three tweaks cover the cases a preview has to tell apart: a value already as wanted, one that
// differs, one that does not exist, and a tweak with a script that needs administrator rights and
// a restart. The answers come in the order of the items.
TEST_F(ChangeJournalCommandTest, PreviewOfThreeTweaksListsEveryValueAndWhatIsUnchanged) {
    put("Same", kDword0);
    put("Differs", kDword7);
    TweakDef scripted = def_of({RegEntry{"HKLM:\\SOFTWARE\\KorvanePreviewTest", "M", "1", "DWord", "<RemoveEntry>"}});
    scripted.apply_script = "Set-Thing -Value 1";
    install({{"one", testing::catalogue_entry(def_of({entry("Same", "0"), entry("Differs", "0")}))},
             {"two", testing::catalogue_entry(def_of({entry("Absent", "x", "String")}))},
             {"three", testing::catalogue_entry(scripted, {{"requires_reboot", true}})}});
    const Json items = Json::array({item("one"), item("two"), item("three")});
    // Kept from before the call, so the check at the end proves that the preview left the registry
    // alone.
    const auto before = value_of("Differs");
    const Reply answer = bridge_.call("preview_tweaks", Json{{"items", items}});
    ASSERT_TRUE(answer.ok()) << answer.error();
    ASSERT_EQ(answer->size(), 3u);

    const Json& one = (*answer)[0];
    ASSERT_EQ(one["values"].size(), 2u);
    EXPECT_EQ(one["values"][0]["current"], "0");
    EXPECT_EQ(one["values"][0]["new"], "0");
    // A value that already matches is still listed, marked as unchanged, so the reader sees
    // everything the tweak covers.
    EXPECT_EQ(one["values"][0]["unchanged"], true);
    EXPECT_EQ(one["values"][1]["current"], "7");
    EXPECT_EQ(one["values"][1]["current_type"], "REG_DWORD");
    EXPECT_EQ(one["values"][1]["new"], "0");
    EXPECT_EQ(one["values"][1]["unchanged"], false);
    EXPECT_EQ(one["script"], "");
    EXPECT_EQ(one["needs_admin"], false);

    const Json& two = (*answer)[1];
    ASSERT_EQ(two["values"].size(), 1u);
    EXPECT_TRUE(two["values"][0]["current"].is_null());
    EXPECT_EQ(two["values"][0]["new"], "x");
    EXPECT_EQ(two["values"][0]["unchanged"], false);

    const Json& three = (*answer)[2];
    EXPECT_EQ(three["id"], "three");
    EXPECT_EQ(three["values"].size(), 1u);
    EXPECT_EQ(three["runs_script"], true);
    EXPECT_EQ(three["script"], "Set-Thing -Value 1");
    EXPECT_EQ(three["needs_admin"], true) << "it writes under HKLM";
    EXPECT_EQ(three["needs_reboot"], true);

    EXPECT_EQ(value_of("Differs"), before) << "a preview writes nothing";
    EXPECT_EQ(value_of("Absent"), std::nullopt);

    // One id the catalogue cannot resolve refuses the whole preview.
    const Reply unknown =
        bridge_.call("preview_tweaks", Json{{"items", Json::array({item("one"), item("no_such_tweak")})}});
    // The first item could be resolved, yet no partial answer comes back; the error names the id
    // that was not found.
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "Korvane's catalogue has no tweak \"no_such_tweak\"");
}

}  // namespace
}  // namespace korvane::tweaks
