// No OS code: the live statistics' bridge command.
#include "services/live_stats/commands.h"

#include "services/live_stats/live_stats.h"

namespace korvane::services::live_stats {

Result<bridge::PreparedCommand, std::string> prepare_get_live_stats(const Json&, bridge::Context& context) {
    app::LiveState* state = &context.state;
    return bridge::PreparedCommand{
        [state] { return Reply(live_stats(*state)); },
        [](const std::string& reason) { return Reply(fail("get_live_stats failed: " + reason)); }};
}

}  // namespace korvane::services::live_stats
