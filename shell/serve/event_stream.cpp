// No OS code: fans the core's events out to serve mode's /events clients.
#include "shell/serve/event_stream.h"

#include <algorithm>

namespace korvane::shell::serve {

void EventSubscription::push(std::string message) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        if (queue_.size() >= capacity_) {
            // With a capacity of 1024, the 1025th unread message lands here. The backlog can go at
            // once because next() hands out nothing after closing.
            closed_ = true;
            queue_.clear();
        } else {
            queue_.push_back(std::move(message));
        }
    }
    // Notified after the lock is released, so the woken reader need not wait for it. Overflow
    // notifies too, which ends a pending next() early.
    ready_.notify_all();
}

void EventSubscription::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
    }
    ready_.notify_all();
}

bool EventSubscription::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::optional<std::string> EventSubscription::next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping and after each wake-up, so a message queued earlier
    // returns immediately and a spurious wake-up does not.
    ready_.wait_for(lock, timeout, [this] { return closed_ || !queue_.empty(); });
    if (closed_ || queue_.empty()) return std::nullopt;
    std::string message = std::move(queue_.front());
    queue_.pop_front();
    return message;
}

std::shared_ptr<EventSubscription> EventBroadcaster::subscribe() {
    std::lock_guard lock(mutex_);
    if (shut_down_) return nullptr;
    auto client = std::make_shared<EventSubscription>(capacity_);
    clients_.push_back(client);
    return client;
}

void EventBroadcaster::publish(const std::string& message) {
    std::lock_guard lock(mutex_);
    // Closed clients leave the list here, so one that overflows in the loop below stays until the
    // next publish. Holding the lock across the loop gives all clients the same message order.
    std::erase_if(clients_, [](const auto& client) { return client->closed(); });
    for (const auto& client : clients_) client->push(message);
}

void EventBroadcaster::shut_down() {
    std::lock_guard lock(mutex_);
    // Set under the lock that subscribe() takes, so no client can join after the loop and miss
    // being closed.
    shut_down_ = true;
    for (const auto& client : clients_) client->close();
    clients_.clear();
}

}  // namespace korvane::shell::serve
