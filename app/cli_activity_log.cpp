// No OS code: the command line's activity-log lines.
#include "app/cli_activity_log.h"

#include <ctime>

#include "app/cli_session.h"

namespace korvane::app {

// Collects a batch's log lines and merges them into the stored log. activity_line stamps a message
// at the moment add is called, and save walks lines_ backwards before it appends the stored lines,
// which gives one array with the newest first. An empty batch makes no core call.
std::string activity_line(const std::string& message) {
    const std::time_t now = std::time(nullptr);
    char clock[16] = "00:00:00";
    // The one thread that formats times here is the command line's own.
    if (const std::tm* local = std::localtime(&now)) std::strftime(clock, sizeof clock, "%H:%M:%S", local);
    return "[" + std::string(clock) + "] " + message;
}

void ActivityLines::add(const std::string& message) { lines_.push_back(activity_line(message)); }

std::string ActivityLines::save(CoreSession& core) const {
    if (lines_.empty()) return {};
    Json entries = Json::array();
    for (auto line = lines_.rbegin(); line != lines_.rend() && entries.size() < kActivityLogLimit; ++line) {
        entries.push_back(*line);
    }
    const Reply stored = core.call("load_log");
    // A failed load counts as an empty log, so the new lines are still saved. With 3 new lines and
    // 200 stored ones, the last 3 stored lines drop off.
    if (stored && stored->is_array()) {
        for (const Json& line : *stored) {
            if (entries.size() >= kActivityLogLimit) break;
            entries.push_back(line);
        }
    }
    const Reply saved = core.call("save_log", Json{{"entries", std::move(entries)}});
    return saved ? std::string() : saved.error();
}

}  // namespace korvane::app
