// No OS code: the log file's path, strict reader, compact writer and its one writer's changes.
#include "core/activity_log/activity_log.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/bridge/bounded_json.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/local_clock.h"
#include "platform/process_lock.h"

namespace korvane::activity_log {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFolderName = "Korvane";
constexpr const char* kFileName = "audit-log.json";
constexpr const char* kLockFileName = "audit-log.lock";
constexpr std::string_view kLockName = "ActivityLog";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kJsonWhiteSpace = " \t\r\n";
// Missing file or folder: the log simply has not been saved yet.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
// 200 lines of what the core writes are usually a few tens of KiB, but a line carries a failure's
// text whole; the cap is the bridge's for one message. A file past it is not one the core wrote
// and is not read into memory: it is set aside as damaged.
constexpr std::size_t kMaxLogFileBytes = 64 * 1024 * 1024;
constexpr std::string_view kNoPath = "Cannot resolve AppData path";

// Threads of this process queue here rather than polling the lock between processes.
std::mutex change_mutex;

// The log file's path, its folder created on the way: "Cannot resolve AppData path" when either
// step fails. A Korvane folder that is a link (symbolic link, junction) is refused with the
// system's words for it: the elevated core writes nothing through a link that another program of
// the user could have put there.
Result<fs::path, std::string> log_file_path(std::string_view doing) {
    const auto roaming = platform::roaming_app_data_folder();
    if (!roaming) return fail(std::string(kNoPath));
    const fs::path folder = *roaming / kFolderName;
    if (auto made = platform::create_unlinked_folder(folder); !made) {
        if (made.error().code == platform::file_error::kLink) return fail(std::string(doing) + made.error().message);
        return fail(std::string(kNoPath));
    }
    return folder / kFileName;
}

// What the file holds does not read as a log at all: set aside rather than refused, so a stray
// file (or a link) in its place never stops the log for good.
bool unreadable_as_log(const platform::OsError& error) {
    return error.code == platform::file_error::kTooLarge || error.code == platform::file_error::kLink;
}

std::string two_digits(long long n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "20261217T221500Z", for the name a damaged log is set aside under.
std::string utc_stamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    return std::to_string(static_cast<int>(date.year())) + two_digits(static_cast<unsigned>(date.month())) +
           two_digits(static_cast<unsigned>(date.day())) + "T" + two_digits(time.hours().count()) +
           two_digits(time.minutes().count()) + two_digits(time.seconds().count()) + "Z";
}

// The log as a change finds it, with the line about a damaged file that was set aside first.
struct StoredLog {
    std::vector<std::string> lines;
    std::optional<std::string> set_aside_notice;
};

// Renames a damaged log to a new name of its own beside it (never one that is taken, never through
// a link); when that fails the file stays and the change is refused, so the history in it is
// never written over.
Result<std::string, std::string> set_aside(const fs::path& file) {
    const std::string prefix = std::string(kDamagedPrefix) + utc_stamp() + "-";
    auto target = platform::set_aside_file(file, prefix, ".json");
    if (!target) return fail("The activity log is damaged and could not be set aside: " + target.error().message);
    return activity_line("⚠ The activity log could not be read; it was set aside as " + target->filename().string() +
                         " and a new one started");
}

// Called under the lock. Empty or white space only is a log that was never written to, not a
// damaged one: nothing in it to keep.
Result<StoredLog, std::string> read_for_change(const fs::path& file) {
    auto bytes = platform::read_unlinked_file(file, kMaxLogFileBytes);
    if (!bytes) {
        if (bytes.error().code == kFileNotFound || bytes.error().code == kPathNotFound) return StoredLog{};
        if (!unreadable_as_log(bytes.error())) return fail("Cannot read the activity log: " + bytes.error().message);
    } else if (bytes->find_first_not_of(kJsonWhiteSpace) == std::string::npos) {
        return StoredLog{};
    } else if (auto lines = parse_log_file(*bytes)) {
        return StoredLog{std::move(*lines), std::nullopt};
    }
    auto notice = set_aside(file);
    if (!notice) return fail(std::move(notice).error());
    return StoredLog{{}, std::move(notice).value()};
}

// One read-change-write of the file, whole, under both locks; answers the log as written.
template <class Change>
Result<std::vector<std::string>, std::string> change_log(Change change) {
    const auto file = log_file_path("Cannot write the activity log: ");
    if (!file) return fail(file.error());
    const std::lock_guard in_process(change_mutex);
    const auto held = platform::ProcessLock::acquire(file->parent_path() / kLockFileName, kLockName);
    if (!held) return fail("Cannot lock the activity log: " + held.error().message);

    auto stored = read_for_change(*file);
    if (!stored) return fail(std::move(stored).error());
    std::vector<std::string> lines = change(std::move(*stored));
    if (auto written = platform::replace_unlinked_file(*file, log_file_text(lines)); !written) {
        return fail("Cannot write the activity log: " + written.error().message);
    }
    return lines;
}

}  // namespace

std::string activity_line(std::string_view message) {
    const platform::TimeOfDay now = platform::local_time_of_day();
    return "[" + two_digits(now.hour) + ":" + two_digits(now.minute) + ":" + two_digits(now.second) + "] " +
           std::string(message);
}

Result<std::vector<std::string>, std::string> append_log(const std::vector<std::string>& messages) {
    if (messages.empty()) return load_log_checked();
    return change_log([&messages](StoredLog stored) {
        std::vector<std::string> lines;
        lines.reserve(kLineLimit);
        for (auto message = messages.rbegin(); message != messages.rend() && lines.size() < kLineLimit; ++message) {
            lines.push_back(activity_line(*message));
        }
        if (stored.set_aside_notice && lines.size() < kLineLimit) lines.push_back(std::move(*stored.set_aside_notice));
        for (std::string& line : stored.lines) {
            if (lines.size() >= kLineLimit) break;
            lines.push_back(std::move(line));
        }
        return lines;
    });
}

Result<std::vector<std::string>, std::string> clear_log() {
    return change_log([](StoredLog stored) {
        std::vector<std::string> lines;
        if (stored.set_aside_notice) lines.push_back(std::move(*stored.set_aside_notice));
        return lines;
    });
}

// A JSON array of strings with optional white space around it, or nothing. The JSON parser
// silently skips a byte-order mark and takes a NUL byte for the end of the input, so that
// "[]\0[]" would pass; neither byte belongs in the file.
std::optional<std::vector<std::string>> parse_log_file(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom) || bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    auto read = bridge::read_bounded_json(bytes, {kMaxLogFileBytes, 1});
    if (!read || !read->is_array()) return std::nullopt;
    nlohmann::ordered_json document = std::move(read).value();
    std::vector<std::string> lines;
    lines.reserve(document.size());
    for (nlohmann::ordered_json& element : document) {
        if (!element.is_string()) return std::nullopt;
        lines.push_back(std::move(element.get_ref<std::string&>()));
    }
    return lines;
}

// Compact, non-ASCII kept as UTF-8. Replacing invalid UTF-8 (never present in lines that came
// in as JSON) rather than throwing keeps dump() exception-free.
std::string log_file_text(const std::vector<std::string>& entries) {
    return nlohmann::json(entries).dump(-1, ' ', /*ensure_ascii=*/false,
                                        nlohmann::json::error_handler_t::replace);
}

Result<std::vector<std::string>, std::string> load_log_checked() {
    const auto path = log_file_path("Cannot read the activity log: ");
    if (!path) {
        if (path.error() == kNoPath) return std::vector<std::string>{};
        return fail(path.error());
    }
    const auto bytes = platform::read_unlinked_file(*path, kMaxLogFileBytes);
    if (!bytes) {
        const std::uint32_t code = bytes.error().code;
        if (code == kFileNotFound || code == kPathNotFound || unreadable_as_log(bytes.error())) {
            return std::vector<std::string>{};
        }
        return fail("Cannot read the activity log: " + bytes.error().message);
    }
    return parse_log_file(*bytes).value_or(std::vector<std::string>{});
}

std::vector<std::string> load_log() {
    auto lines = load_log_checked();
    if (!lines) return {};
    return std::move(lines).value();
}

}  // namespace korvane::activity_log
