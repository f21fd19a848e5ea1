// No OS code: the reader thread behind PipeCollector.
#include "platform/pipe_collector.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace korvane::platform {

// Shared with the reader thread, which may outlive its collector.
struct PipeCollector::State {
    ReadChunk read;
    std::size_t max_bytes = 0;
    std::atomic<bool> overflowed = false;
    std::mutex mutex;
    std::condition_variable finished_changed;
    std::string bytes;
    std::optional<OsError> error;
    bool finished = false;
    bool abandoned = false;  // taken before the end: later bytes go nowhere

    void drain();
};

PipeCollector::PipeCollector(ReadChunk read, std::size_t max_bytes) : state_(std::make_shared<State>()) {
    state_->read = std::move(read);
    state_->max_bytes = max_bytes;
    reader_ = std::thread([state = state_] { state->drain(); });
}

PipeCollector::~PipeCollector() {
    if (!reader_.joinable()) return;
    bool finished = false;
    {
        std::lock_guard lock(state_->mutex);
        finished = state_->finished;
    }
    if (finished) {
        reader_.join();
    } else {
        reader_.detach();
    }
}

OsResult<std::string> PipeCollector::take(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    const auto finished = [&] { return state_->finished; };
    if (deadline == std::chrono::steady_clock::time_point::max()) {
        state_->finished_changed.wait(lock, finished);  // a far-off time point would overflow
    } else if (!state_->finished_changed.wait_until(lock, deadline, finished)) {
        state_->abandoned = true;
        return std::exchange(state_->bytes, {});
    }
    if (state_->error) return fail(*state_->error);
    return std::move(state_->bytes);
}

bool PipeCollector::overflowed() const { return state_->overflowed.load(); }

void PipeCollector::State::drain() {
    std::array<char, 64 * 1024> buffer;
    std::optional<OsError> failure;
    for (;;) {
        auto count = read(buffer);
        if (!count) {
            failure = count.error();
            break;
        }
        if (*count == 0) break;
        std::lock_guard lock(mutex);
        if (abandoned) continue;
        const std::size_t room = max_bytes - bytes.size();
        bytes.append(buffer.data(), std::min(*count, room));
        if (*count > room) overflowed = true;
    }
    // Close the read end before reporting, so that nothing of the pipe outlives the result.
    read = nullptr;
    std::lock_guard lock(mutex);
    error = std::move(failure);
    finished = true;
    finished_changed.notify_all();
}

}  // namespace korvane::platform
