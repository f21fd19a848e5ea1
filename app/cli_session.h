// No OS code: the core as the command line's automation commands use it: the same start-up
// and dispatcher as the window, called synchronously, with "tweak-progress" handed to whoever
// follows the running batch.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/core_services.h"
#include "core/bridge/json.h"

namespace korvane::app {

class CoreSession {
public:
    using ProgressFn = std::function<void(const Json& payload)>;

    CoreSession();
    ~CoreSession();
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // Runs one bridge command and waits for its reply.
    Reply call(const std::string& command, Json args = Json::object());
    // Progress events go to `follow` until the next call of this function (an empty one stops).
    void follow_progress(ProgressFn follow);

private:
    class ProgressSink : public bridge::EventSink {
    public:
        void emit(std::string_view event, const Json& payload) override;
        void set(ProgressFn follow);

    private:
        std::mutex mutex_;
        ProgressFn follow_;
    };

    ProgressSink sink_;
    std::unique_ptr<CoreServices> core_;
};

}  // namespace korvane::app
