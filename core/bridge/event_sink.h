// No OS code: where commands send events ("tweak-progress", ...). Callable from any thread;
// each transport delivers the events in the order they were sent.
#pragma once

#include <string_view>

#include "core/bridge/json.h"

namespace korvane::bridge {

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace korvane::bridge
