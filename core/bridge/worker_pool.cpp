// No OS code: the pool of blocking workers.
#include "core/bridge/worker_pool.h"

#include "platform/thread_name.h"
#include "platform/thread_priority.h"

namespace korvane::bridge {

WorkerPool::WorkerPool(WorkerPoolOptions options) : options_(std::move(options)) {}

WorkerPool::~WorkerPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    // Workers retire themselves as they end; wait until every one has.
    while (!workers_.empty() || !retired_.empty()) {
        join_retired(lock);
        if (!workers_.empty()) wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void WorkerPool::post(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    join_retired(lock);
    jobs_.push_back(std::move(job));
    // Idle workers that have not yet woken up already owe a job each.
    if (jobs_.size() > idle_ && workers_.size() < options_.max_workers) workers_.emplace_back([this] { loop(); });
    lock.unlock();
    wake_.notify_one();
}

std::size_t WorkerPool::worker_count() {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void WorkerPool::join_retired(std::unique_lock<std::mutex>& lock) {
    if (retired_.empty()) return;
    std::vector<std::thread> ending;
    ending.swap(retired_);
    // A retired worker may still be on its way out and need the mutex once more.
    lock.unlock();
    for (std::thread& worker : ending) worker.join();
    lock.lock();
}

void WorkerPool::retire_current_worker() {
    const auto self = std::this_thread::get_id();
    for (auto it = workers_.begin(); it != workers_.end(); ++it) {
        if (it->get_id() == self) {
            retired_.push_back(std::move(*it));
            workers_.erase(it);
            break;
        }
    }
    // The destructor may be waiting for the last worker to leave.
    if (stopping_) wake_.notify_all();
}

void WorkerPool::loop() {
    platform::name_this_thread(options_.thread_name);
    if (options_.background) platform::lower_this_thread_priority();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            const bool woken =
                wake_.wait_for(lock, options_.idle_timeout, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) {
                if (stopping_ || !woken) {
                    retire_current_worker();
                    return;
                }
                continue;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace korvane::bridge
