// No OS code: fans the core's events out to serve mode's /events clients.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::shell::serve {

// One /events client: the event messages not yet written to it, in order.
class EventSubscription {
public:
    explicit EventSubscription(std::size_t capacity) : capacity_(capacity) {}

    // Queues one message. A client whose queue is full is too slow (or gone): it is closed
    // rather than let the core wait for it. Never blocks on the client.
    void push(std::string message);
    void close();
    bool closed();

    // The next message, waiting up to `timeout`. nullopt on time-out or once closed (a closed
    // subscription is not drained: its client is being dropped).
    std::optional<std::string> next(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> queue_;
    std::size_t capacity_;
    bool closed_ = false;
};

class EventBroadcaster {
public:
    explicit EventBroadcaster(std::size_t capacity_per_client = 1024) : capacity_(capacity_per_client) {}

    // A new client; nullptr once shut down.
    std::shared_ptr<EventSubscription> subscribe();
    // Hands the message to every live client, in the order publish is called.
    void publish(const std::string& message);
    // Closes every client and refuses new ones: the server is stopping.
    void shut_down();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<EventSubscription>> clients_;
    std::size_t capacity_;
    bool shut_down_ = false;
};

}  // namespace korvane::shell::serve
