// No OS code: routes page commands to the direct-command lanes or the task workers.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "core/bridge/command.h"
#include "core/bridge/serial_executor.h"
#include "core/bridge/worker_pool.h"

namespace korvane::bridge {

class Dispatcher {
public:
    using ReplyFn = std::function<void(Reply)>;

    explicit Dispatcher(Context context, std::span<const CommandSpec> table = command_table());

    // Callable from any thread; never blocks on the command. `reply` is called exactly once, from
    // a core thread (or at once for an unknown command); the transport hands it on.
    void dispatch(const std::string& command, Json args, ReplyFn reply);

private:
    Context context_;
    std::span<const CommandSpec> table_;
    // The executors come last so that they are destroyed first: queued work finishes while the
    // context is still alive.
    // Tasks (batches, undo, restore points, downloads, ...) run below normal priority, so that on
    // busy processors they never delay the direct commands' lanes.
    WorkerPool workers_{WorkerPoolOptions{.background = true}};
    SerialExecutor quick_lane_{"korvane-quick"};
    SerialExecutor slow_lane_{"korvane-slow"};
};

}  // namespace korvane::bridge
