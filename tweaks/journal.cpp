// No OS code: the change journal's file, strict reader and write-ahead recording.
#include "tweaks/journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "core/activity_log/activity_log.h"
#include "core/bridge/bounded_json.h"
#include "core/bridge/json.h"
#include "core/text/base64.h"
#include "core/text/lower_case.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/machine_data.h"
#include "platform/process_lock.h"
#include "platform/user_sid.h"
#include "tweaks/preview.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_value_text.h"
#include "tweaks/registry_writer.h"

namespace korvane::tweaks::journal {
namespace fs = std::filesystem;
namespace {

namespace reg = platform::registry;

constexpr std::string_view kFormat = "korvane-change-journal";
constexpr std::uint64_t kVersion = 2;
// The per-user journal's format: records without "user".
constexpr std::uint64_t kOldVersion = 1;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
// A record is a few hundred bytes; thousands of them fit many times over. The format nests three
// levels (the document, its records, a record).
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxFileDepth = 8;

// Apply, undo and restore workers may run at once: every read-change-write of the file is one
// step under this lock, and under the lock between processes below, since `korvane apply` and the
// window may change the journal at the same time.
std::mutex journal_mutex;
constexpr std::string_view kLockFileName = "change-journal.lock";
constexpr std::string_view kLockName = "ChangeJournal";

// Taken after journal_mutex, so that this process's own workers queue on the mutex.
Result<platform::ProcessLock, std::string> lock_between_processes(const fs::path& file) {
    auto held = platform::ProcessLock::acquire(file.parent_path() / kLockFileName, kLockName);
    if (!held) return fail("Cannot lock the change journal: " + held.error().message);
    return std::move(held).value();
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
void civil_from_days(long long days, int& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// "2026-12-16T07:30:00Z"; with compact set "20261216T073000Z" (for file names).
std::string utc_now(bool compact = false) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    const long long days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const long long in_day = seconds - days * 86400;
    int year = 0, month = 0, day = 0;
    civil_from_days(days, year, month, day);
    const std::string date_sep = compact ? "" : "-";
    const std::string time_sep = compact ? "" : ":";
    return std::to_string(year) + date_sep + two_digits(month) + date_sep + two_digits(day) + "T" +
           two_digits(static_cast<int>(in_day / 3600)) + time_sep + two_digits(static_cast<int>(in_day / 60 % 60)) +
           time_sep + two_digits(static_cast<int>(in_day % 60)) + "Z";
}

// Through the activity log's one writer, under its lock; dropped when the log cannot be written
// (the journal file itself is kept either way).
void add_activity_line(const std::string& message) { (void)activity_log::append_log({message}); }

// Renames a damaged journal to a new name of its own beside it: unguessable, never one that is
// taken, never through a link. The journal is never emptied: when the rename fails the file stays
// and the caller fails instead of writing over it.
Result<void, std::string> set_aside(const fs::path& file, const std::string& reason) {
    const std::string prefix = std::string(kDamagedPrefix) + utc_now(true) + "-";
    const auto target = platform::set_aside_file(file, prefix, ".json");
    if (!target) {
        return fail("the change journal is damaged (" + reason + ") and could not be set aside: " +
                    target.error().message);
    }
    add_activity_line("⚠ The change journal could not be read (" + reason + "); it was set aside as " +
                      target->filename().string() + " and a new one started");
    return {};
}

Result<std::vector<Record>, std::string> load_locked(const fs::path& file) {
    const auto bytes = platform::read_regular_file(file, kMaxFileBytes);
    if (!bytes) {
        const auto code = bytes.error().code;
        if (code == kFileNotFound || code == kPathNotFound) return std::vector<Record>{};
        // Far larger than any journal: set aside like a damaged one. Anything else that cannot be
        // read (a folder or a device in its place, access refused) fails without waiting on it.
        if (code == platform::file_error::kTooLarge) {
            if (auto aside = set_aside(file, bytes.error().message); !aside) return fail(std::move(aside).error());
            return std::vector<Record>{};
        }
        return fail("Cannot read the change journal: " + bytes.error().message);
    }
    auto records = parse(*bytes);
    if (records) return records;
    if (auto aside = set_aside(file, records.error()); !aside) return fail(std::move(aside).error());
    return std::vector<Record>{};
}

Result<void, std::string> save_locked(const fs::path& file, const std::vector<Record>& records) {
    if (auto written = platform::replace_file_atomically(file, serialise(records)); !written) {
        return fail("Cannot write the change journal: " + written.error().message);
    }
    return {};
}

Result<fs::path, std::string> required_path() { return file_path(); }

bool is_user_hive(std::string_view path) {
    const auto parsed = parse_registry_path(path);
    return parsed && parsed->hive == reg::Hive::CurrentUser;
}

// The SID a new record of this value carries: the current account's for an HKCU value.
std::optional<std::string> owner_for(std::string_view path) {
    if (!is_user_hive(path)) return std::nullopt;
    return platform::current_user_sid();
}

bool mine(const Record& record, const std::optional<std::string>& sid) {
    if (!is_user_hive(record.path)) return true;
    return record.user && sid && *record.user == *sid;
}

// Whether the value stands as the entry's apply writes it: the same type and bytes.
bool holds_applied_value(const std::optional<reg::Value>& current, const RegEntry& entry) {
    if (!current) return false;
    const auto written = convert_value_text(entry.value, entry.type);
    return written && written->type == current->type && written->bytes == current->data;
}

// The value as it stands, or nothing when it (or its key) is not there.
Result<std::optional<reg::Value>, std::string> current_value(const RegistryPath& target, const std::string& name) {
    const auto absent = [](const platform::OsError& error) {
        return error.code == kFileNotFound || error.code == kPathNotFound;
    };
    auto key = reg::Key::open(target.hive, target.subkey, reg::Access::Read);
    if (!key) {
        if (absent(key.error())) return std::optional<reg::Value>{};
        return fail("Cannot open " + target.subkey + ": " + key.error().message);
    }
    auto value = key->query_value(name);
    if (!value) {
        if (absent(value.error())) return std::optional<reg::Value>{};
        return fail("Cannot read " + name + ": " + value.error().message);
    }
    return std::optional<reg::Value>(std::move(value).value());
}

std::u32string folded(std::string_view text) { return text::lower_case_code_points(text); }

// How many keys at the end of the target's key path are not there: its own key, then its parent...
// A key that is there but cannot be opened ends the count, as one that is there.
std::uint32_t missing_keys(const RegistryPath& target) {
    const auto keys = keys_along(target.subkey);
    std::uint32_t missing = 0;
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const auto opened = reg::Key::open(target.hive, *key, reg::Access::Read);
        if (opened || (opened.error().code != kFileNotFound && opened.error().code != kPathNotFound)) break;
        ++missing;
    }
    return missing;
}

// Whether the key (its path folded) is one of those the record says apply created.
bool claims_key(const Record& record, reg::Hive hive, const std::u32string& key) {
    if (record.created_keys == 0) return false;
    const auto target = parse_registry_path(record.path);
    if (!target || target->hive != hive) return false;
    const auto keys = keys_along(target->subkey);
    for (std::size_t i = 0; i < record.created_keys && i < keys.size(); ++i) {
        if (folded(keys[keys.size() - 1 - i]) == key) return true;
    }
    return false;
}

// The created_keys of a new record of a value at `target`: the keys that are not there, and above
// them those an earlier apply created for a value another record holds. That key was not there
// before Korvane either, and whichever of the two values is put back last takes it away.
std::uint32_t created_keys_for(const RegistryPath& target, const std::vector<Record>& records,
                               const std::optional<std::string>& sid) {
    const auto keys = keys_along(target.subkey);
    std::uint32_t created = missing_keys(target);
    while (created < keys.size()) {
        const auto key = folded(keys[keys.size() - 1 - created]);
        const bool claimed = std::any_of(records.begin(), records.end(), [&](const Record& record) {
            return mine(record, sid) && claims_key(record, target.hive, key);
        });
        if (!claimed) break;
        ++created;
    }
    return created;
}

bool same_place(std::string_view path_a, std::string_view name_a, std::string_view path_b, std::string_view name_b) {
    const auto a = parse_registry_path(path_a);
    const auto b = parse_registry_path(path_b);
    if (!a || !b) return false;
    return a->hive == b->hive && folded(a->subkey) == folded(b->subkey) && folded(name_a) == folded(name_b);
}

const Json* member_of(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

Result<Record, std::string> parse_record(const Json& item, std::size_t index, std::uint64_t version) {
    const std::string where = "record " + std::to_string(index);
    if (!item.is_object()) return fail(where + " is not an object");
    Record record;
    for (auto [key, target] : {std::pair<std::string_view, std::string*>{"tweak", &record.tweak_id},
                               {"path", &record.path},
                               {"name", &record.name},
                               {"recorded_at", &record.recorded_at}}) {
        const Json* member = member_of(item, key);
        if (member == nullptr || !member->is_string()) return fail(where + ": \"" + std::string(key) + "\" is not a text");
        *target = member->get<std::string>();
    }
    if (version != kOldVersion) {
        const Json* user = member_of(item, "user");
        if (user == nullptr || !(user->is_null() || user->is_string())) return fail(where + ": \"user\" is not a text or null");
        if (user->is_string()) record.user = user->get<std::string>();
    }
    if (const Json* created = member_of(item, "created_keys"); created != nullptr) {
        // Never more keys than the path names: a hive's root is not apply's to take away.
        const auto target = parse_registry_path(record.path);
        if (!created->is_number_unsigned() || !target ||
            created->get<std::uint64_t>() > keys_along(target->subkey).size()) {
            return fail(where + ": \"created_keys\" is not a count of the path's keys");
        }
        record.created_keys = static_cast<std::uint32_t>(created->get<std::uint64_t>());
    }
    const Json* type = member_of(item, "type");
    const Json* data = member_of(item, "data");
    if (type == nullptr || data == nullptr) return fail(where + ": \"type\" or \"data\" is missing");
    if (type->is_null() && data->is_null()) return record;
    if (!type->is_number_unsigned() || type->get<std::uint64_t>() > 0xFFFFFFFFu) {
        return fail(where + ": \"type\" is not a registry type code");
    }
    if (!data->is_string()) return fail(where + ": \"data\" is not base64 text");
    const auto bytes = text::base64_decode(data->get<std::string>());
    if (!bytes) return fail(where + ": \"data\" is not base64 text");
    record.previous = reg::Value{static_cast<std::uint32_t>(type->get<std::uint64_t>()),
                                 std::vector<std::uint8_t>(bytes->begin(), bytes->end())};
    return record;
}

}  // namespace

Result<fs::path, std::string> file_path() {
    const auto folder = platform::machine_data_folder();
    if (!folder) return fail("Cannot open Korvane's data folder: " + folder.error().message);
    return *folder / kFileName;
}

std::optional<fs::path> old_file_path() {
    const auto roaming = platform::roaming_app_data_folder();
    if (!roaming) return std::nullopt;
    return *roaming / "Korvane" / kFileName;
}

bool belongs_to_current_user(const Record& record) { return mine(record, platform::current_user_sid()); }

Result<std::vector<Record>, std::string> parse(std::string_view bytes) {
    // The JSON parser skips a byte-order mark and stops at a NUL; neither belongs in the file.
    if (bytes.starts_with(kUtf8Bom) || bytes.find('\0') != std::string_view::npos) {
        return fail(std::string("a byte-order mark or NUL byte"));
    }
    auto read = bridge::read_bounded_json(bytes, {kMaxFileBytes, kMaxFileDepth});
    if (!read) {
        if (read.error().kind == bridge::JsonRefusal::NotJson) return fail(std::string("not JSON"));
        return fail("the file " + read.error().reason);
    }
    const Json document = std::move(read).value();
    if (!document.is_object()) return fail(std::string("not a JSON object"));
    const Json* format = member_of(document, "format");
    if (format == nullptr || !format->is_string() || format->get<std::string>() != kFormat) {
        return fail(std::string("not a change journal"));
    }
    const Json* version = member_of(document, "version");
    if (version == nullptr || !version->is_number_unsigned() ||
        (version->get<std::uint64_t>() != kVersion && version->get<std::uint64_t>() != kOldVersion)) {
        return fail(std::string("an unknown version"));
    }
    const Json* items = member_of(document, "records");
    if (items == nullptr || !items->is_array()) return fail(std::string("no list of records"));
    std::vector<Record> records;
    records.reserve(items->size());
    for (std::size_t i = 0; i < items->size(); ++i) {
        auto record = parse_record((*items)[i], i, version->get<std::uint64_t>());
        if (!record) return fail(std::move(record).error());
        records.push_back(std::move(record).value());
    }
    return records;
}

std::string serialise(const std::vector<Record>& records) {
    Json items = Json::array();
    for (const Record& record : records) {
        Json type = nullptr;
        Json data = nullptr;
        if (record.previous) {
            type = record.previous->type;
            data = text::base64_encode(std::string_view(reinterpret_cast<const char*>(record.previous->data.data()),
                                                        record.previous->data.size()));
        }
        items.push_back(Json{{"tweak", record.tweak_id},
                             {"path", record.path},
                             {"name", record.name},
                             {"type", std::move(type)},
                             {"data", std::move(data)},
                             {"user", record.user ? Json(*record.user) : Json(nullptr)},
                             {"recorded_at", record.recorded_at}});
        if (record.created_keys > 0) items.back()["created_keys"] = record.created_keys;
    }
    // One record a line: a person opening the file can read it. Invalid UTF-8 (never present in
    // texts that came in as JSON) is replaced rather than thrown on.
    std::string text = "{\"format\": \"" + std::string(kFormat) + "\", \"version\": " + std::to_string(kVersion) +
                       ", \"records\": [";
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "\n  " : ",\n  ");
        text += items[i].dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    text += items.empty() ? "]}\n" : "\n]}\n";
    return text;
}

Result<std::vector<Record>, std::string> load() {
    // Read as any user may: an unelevated process sees the records but cannot change them.
    const auto folder = platform::machine_data_folder_to_read();
    if (!folder) {
        const auto code = folder.error().code;
        if (code == kFileNotFound || code == kPathNotFound) return std::vector<Record>{};
        return fail("Cannot open Korvane's data folder: " + folder.error().message);
    }
    const fs::path path = *folder / kFileName;
    std::lock_guard lock(journal_mutex);
    const auto held = lock_between_processes(path);
    if (!held) return fail(held.error());
    return load_locked(path);
}

Result<std::vector<Record>, std::string> records_of(const std::string& tweak_id) {
    auto all = load();
    if (!all) return all;
    const auto sid = platform::current_user_sid();
    std::vector<Record> found;
    for (Record& record : *all) {
        if (record.tweak_id == tweak_id && mine(record, sid)) found.push_back(std::move(record));
    }
    return found;
}

bool same_value(const Record& record, const RegEntry& entry) {
    return same_place(record.path, record.name, entry.path, entry.name);
}

Result<void, std::string> record_before_apply(const std::string& tweak_id, const TweakDef& def, bool applied) {
    auto path = required_path();
    if (!path) return fail(std::move(path).error());
    std::lock_guard lock(journal_mutex);
    const auto held = lock_between_processes(*path);
    if (!held) return fail(held.error());
    auto loaded = load_locked(*path);
    if (!loaded) return fail(std::move(loaded).error());
    std::vector<Record>& records = *loaded;
    const std::vector<Record> before = records;
    const auto sid = platform::current_user_sid();
    const auto ours = [&](const Record& record) { return record.tweak_id == tweak_id && mine(record, sid); };
    if (!applied) {
        // Stale records: only those of values this definition names may stay.
        std::erase_if(records, [&](const Record& record) {
            return ours(record) && std::none_of(def.registry.begin(), def.registry.end(),
                                                [&](const RegEntry& entry) { return same_value(record, entry); });
        });
    }
    const std::string now = utc_now();
    for (const RegEntry& entry : def.registry) {
        // A path without a known hive fails the write before any change: nothing to record.
        const auto target = parse_registry_path(entry.path);
        if (!target) continue;
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const Record& record) { return ours(record) && same_value(record, entry); });
        if (found != records.end() && applied) continue;
        auto current = current_value(*target, entry.name);
        if (!current) return fail(std::move(current).error());
        // Not applied: a record stands only while the value is still this tweak's own.
        if (found != records.end() && holds_applied_value(*current, entry)) continue;
        // Counted before a record it replaces goes: the keys that record's apply made count too.
        const std::uint32_t created = current->has_value() ? 0 : created_keys_for(*target, records, sid);
        if (found != records.end()) records.erase(found);
        records.push_back(
            Record{tweak_id, entry.path, entry.name, std::move(current).value(), now, owner_for(entry.path), created});
    }
    if (records == before) return {};
    return save_locked(*path, records);
}

Result<std::size_t, std::string> add_records(const std::vector<Record>& found) {
    if (found.empty()) return std::size_t{0};
    auto path = required_path();
    if (!path) return fail(std::move(path).error());
    std::lock_guard lock(journal_mutex);
    const auto held = lock_between_processes(*path);
    if (!held) return fail(held.error());
    auto loaded = load_locked(*path);
    if (!loaded) return fail(std::move(loaded).error());
    std::vector<Record>& records = *loaded;
    std::size_t added = 0;
    for (const Record& record : found) {
        const bool known = std::any_of(records.begin(), records.end(), [&](const Record& held_record) {
            return held_record.tweak_id == record.tweak_id && held_record.user == record.user &&
                   same_place(held_record.path, held_record.name, record.path, record.name);
        });
        if (known) continue;
        records.push_back(record);
        ++added;
    }
    if (added == 0) return added;
    if (auto saved = save_locked(*path, records); !saved) return fail(std::move(saved).error());
    return added;
}

Json applied_records_json(const std::vector<Record>& records, const std::vector<std::string>& applied_ids) {
    Json answer = Json::array();
    const auto sid = platform::current_user_sid();
    for (const Record& record : records) {
        if (std::find(applied_ids.begin(), applied_ids.end(), record.tweak_id) == applied_ids.end()) continue;
        if (!mine(record, sid)) continue;
        const auto& previous = record.previous;
        answer.push_back(Json{{"tweakId", record.tweak_id},
                              {"path", record.path},
                              {"name", record.name},
                              {"previousType", previous ? Json(registry_type_name(previous->type)) : Json(nullptr)},
                              {"previous", previous ? Json(registry_value_display(previous->type, previous->data))
                                                    : Json(nullptr)},
                              {"recordedAt", record.recorded_at}});
    }
    return answer;
}

const Record* record_of(const std::vector<Record>& records, const RegEntry& entry) {
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& record) { return same_value(record, entry); });
    return found == records.end() ? nullptr : &*found;
}

void remove_created_keys(const Record& record, const RegEntry& entry) {
    if (record.created_keys == 0) return;
    if (auto removed = remove_empty_keys(entry.path, record.created_keys); !removed) {
        add_activity_line("⚠ A registry key that " + record.tweak_id + " created was left in place: " + removed.error());
    }
}

Result<void, std::string> forget(const std::string& tweak_id) {
    auto path = required_path();
    if (!path) return fail(std::move(path).error());
    std::lock_guard lock(journal_mutex);
    const auto held = lock_between_processes(*path);
    if (!held) return fail(held.error());
    auto loaded = load_locked(*path);
    if (!loaded) return fail(std::move(loaded).error());
    std::vector<Record>& records = *loaded;
    const auto sid = platform::current_user_sid();
    const auto dropped =
        std::erase_if(records, [&](const Record& record) { return record.tweak_id == tweak_id && mine(record, sid); });
    if (dropped == 0) return {};
    return save_locked(*path, records);
}

}  // namespace korvane::tweaks::journal
