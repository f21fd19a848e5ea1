// No OS code: the activity-log lines a command-line batch adds, made as the page makes them
// ("[" + time of day + "] " + message) and stored with the page's lines, newest first, so that
// the page shows them at its next start.
#pragma once

#include <string>
#include <vector>

namespace korvane::app {

class CoreSession;

inline constexpr std::size_t kActivityLogLimit = 200;

class ActivityLines {
public:
    void add(const std::string& message);
    // Oldest first, as added.
    const std::vector<std::string>& lines() const { return lines_; }
    // Puts the lines in front of the stored log (load_log, then save_log), cut to 200 lines.
    // Answers the save's error text, or an empty text.
    std::string save(CoreSession& core) const;

private:
    std::vector<std::string> lines_;
};

// "[14:05:09] message", with the local time of day.
std::string activity_line(const std::string& message);

}  // namespace korvane::app
