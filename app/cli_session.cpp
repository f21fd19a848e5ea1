// No OS code: the synchronous core session of the automation commands.
#include "app/cli_session.h"

#include <future>

namespace korvane::app {

void CoreSession::ProgressSink::emit(std::string_view event, const Json& payload) {
    if (event != "tweak-progress") return;
    std::lock_guard lock(mutex_);
    if (follow_) follow_(payload);
}

void CoreSession::ProgressSink::set(ProgressFn follow) {
    std::lock_guard lock(mutex_);
    follow_ = std::move(follow);
}

CoreSession::CoreSession() : core_(std::make_unique<CoreServices>(sink_)) {}

// The core goes first: its threads may still send events to the sink.
CoreSession::~CoreSession() { core_.reset(); }

Reply CoreSession::call(const std::string& command, Json args) {
    std::promise<Reply> answered;
    auto answer = answered.get_future();
    core_->dispatcher().dispatch(command, std::move(args),
                                 [&answered](Reply reply) { answered.set_value(std::move(reply)); });
    return answer.get();
}

void CoreSession::follow_progress(ProgressFn follow) { sink_.set(std::move(follow)); }

}  // namespace korvane::app
