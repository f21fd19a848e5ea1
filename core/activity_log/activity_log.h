// No OS code: the activity log's store. The page's log lines are kept across restarts in one
// JSON file, %APPDATA%\Korvane\audit-log.json; nothing is held in memory between calls.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace korvane::activity_log {

// "load_log": the stored lines, or an empty list for every problem (no path,
// missing/unreadable/malformed file).
std::vector<std::string> load_log();
// "save_log": replaces the whole file; errors: "Cannot resolve AppData path" or the system's
// error text of the failed write.
Result<void, std::string> save_log(const std::vector<std::string>& entries);

}  // namespace korvane::activity_log
