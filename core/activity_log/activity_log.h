// No OS code: the activity log's store. The log lines are kept across restarts in one JSON file,
// %APPDATA%\Korvane\audit-log.json, newest first; nothing is held in memory between calls. The
// core is its one writer: every change re-reads the file and writes it back under a lock that
// holds across processes (the window and `korvane apply` may run at once), so neither loses the
// other's lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace korvane::activity_log {

// The log keeps this many lines; an append drops the oldest beyond it.
inline constexpr std::size_t kLineLimit = 200;
// A log file that does not read as one (not a JSON array of strings, far too large, or a link in
// the file's place) is renamed to audit-log.damaged-<UTC time>-<16 random hex digits>.json by the
// next change, never written over.
inline constexpr std::string_view kDamagedPrefix = "audit-log.damaged-";

// "[HH:MM:SS] message", the time of day now in local time, 24-hour.
std::string activity_line(std::string_view message);

// Adds the messages (given oldest first, so the last ends up on top), each as activity_line,
// keeps the newest kLineLimit lines and answers the whole log after the change, newest first.
// Refused, with the file left as it is: "Cannot resolve AppData path", "Cannot read the activity
// log: <system text>" (a file that exists but cannot be read), "Cannot lock the activity log:
// <text>", "Cannot write the activity log: <system text>" (also when the Korvane folder is a link:
// nothing is written through one), "The activity log is damaged and could not be set aside:
// <text>". A damaged file is set aside first, and a line saying so is kept below the new ones.
Result<std::vector<std::string>, std::string> append_log(const std::vector<std::string>& messages);

// Empties the log and answers it (empty, or the one line about a damaged file set aside). Refused
// as append_log.
Result<std::vector<std::string>, std::string> clear_log();

// "load_log": the stored lines; an empty list when there is no path, no file yet or one that does
// not read as a log. A file that exists but cannot be read (held by another program, access
// refused) is a failure, "Cannot read the activity log: <system text>": the file is kept, and the
// writers refuse to write over it; so is a Korvane folder that is a link (nothing is read through
// it).
Result<std::vector<std::string>, std::string> load_log_checked();
// The same with every failure read as an empty list (for callers that only show the lines).
std::vector<std::string> load_log();
// The file's format, for the loader and the writer above: the lines of a log file's bytes
// (nothing when they are not a JSON array of strings), and the bytes written for `entries`.
std::optional<std::vector<std::string>> parse_log_file(std::string_view bytes);
std::string log_file_text(const std::vector<std::string>& entries);

}  // namespace korvane::activity_log
