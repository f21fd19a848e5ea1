// No OS code: the activity log's store. The page's log lines are kept across restarts in one
// JSON file, %APPDATA%\Korvane\audit-log.json; nothing is held in memory between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace korvane::activity_log {

// "load_log": the stored lines; an empty list when there is no path, no file yet or a malformed
// one. A file that exists but cannot be read (held by another program, access refused) is a
// failure, "Cannot read the activity log: <system text>": the file is kept, and save_log
// refuses to write over it until a later load has read it.
Result<std::vector<std::string>, std::string> load_log_checked();
// The same with every failure read as an empty list (for callers that only show the lines).
std::vector<std::string> load_log();
// "save_log": replaces the whole file; errors: "Cannot resolve AppData path", the refusal after
// a failed read ("The activity log could not be read, so it is kept as it is"), or the system's
// error text of the failed write.
Result<void, std::string> save_log(const std::vector<std::string>& entries);

// The file's format, for the loader and the writer above: the lines of a log file's bytes
// (nothing when they are not a JSON array of strings), and the bytes written for `entries`.
std::optional<std::vector<std::string>> parse_log_file(std::string_view bytes);
std::string log_file_text(const std::vector<std::string>& entries);

}  // namespace korvane::activity_log
