// No OS code: the activity log as the workflow writes it. Every line about a tweak operation is
// written here, by the core, whichever client asked for the operation; the page is told the log
// as it stands after each change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/bridge/event_sink.h"

namespace korvane::services::tweak_workflow {

inline constexpr std::string_view kActivityLogEvent = "activity-log";

// Appends the messages (oldest first) and sends "activity-log" {"lines": the whole log, newest
// first}. Answers why the log could not be written, or nothing: a tweak's outcome never depends
// on its log line.
std::optional<std::string> log_activity(bridge::EventSink& events, const std::vector<std::string>& messages);

// Empties the log and sends the empty log.
std::optional<std::string> clear_activity(bridge::EventSink& events);

}  // namespace korvane::services::tweak_workflow
