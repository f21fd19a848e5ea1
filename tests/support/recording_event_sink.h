// Keeps every event sent to it, for tests.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/bridge/event_sink.h"

namespace korvane::testing {

// Emitting and reading share one mutex, so events from different threads are kept whole and in the
// order they took the lock.
class RecordingEventSink : public bridge::EventSink {
public:
    void emit(std::string_view event, const Json& payload) override {
        std::lock_guard lock(mutex_);
        events_.push_back(Json{{"event", event}, {"payload", payload}});
    }
    // Returns a copy, so a test can walk it while other threads still emit.
    std::vector<Json> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<Json> events_;
};

}  // namespace korvane::testing
