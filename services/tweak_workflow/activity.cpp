// No OS code: the workflow's log lines.
#include "services/tweak_workflow/activity.h"

#include "core/activity_log/activity_log.h"

namespace korvane::services::tweak_workflow {
namespace {

void send_log_event(bridge::EventSink& events, const std::vector<std::string>& lines) {
    try {
        events.emit(kActivityLogEvent, Json{{"lines", lines}});
    } catch (...) {
        // A page that cannot be told reads the log at its next load.
    }
}

}  // namespace

std::optional<std::string> log_activity(bridge::EventSink& events, const std::vector<std::string>& messages) {
    if (messages.empty()) return std::nullopt;
    auto lines = activity_log::append_log(messages);
    if (!lines) return std::move(lines).error();
    send_log_event(events, *lines);
    return std::nullopt;
}

std::optional<std::string> clear_activity(bridge::EventSink& events) {
    auto lines = activity_log::clear_log();
    if (!lines) return std::move(lines).error();
    send_log_event(events, *lines);
    return std::nullopt;
}

}  // namespace korvane::services::tweak_workflow
