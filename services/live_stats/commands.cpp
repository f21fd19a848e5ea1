// No OS code: the live statistics' bridge command.
#include "core/bridge/command.h"

#include "services/live_stats/live_state.h"
#include "services/live_stats/live_stats.h"

namespace korvane::services::live_stats {

// get_live_stats: no page arguments; reads the LiveState the context holds. Never rejects.
Result<bridge::PreparedCommand, std::string> prepare_get_live_stats(const Json&, bridge::Context& context) {
    LiveState* state = &context.get<LiveState>();
    return bridge::PreparedCommand{[state] { return Reply(live_stats(*state)); }};
}

}  // namespace korvane::services::live_stats
