// No OS code: the task worker pool.
#include "core/bridge/worker_pool.h"

namespace korvane::bridge {

WorkerPool::WorkerPool(std::size_t max_workers) : max_workers_(max_workers) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // Idle workers that have not yet woken up already owe a job each.
        if (jobs_.size() > idle_ && workers_.size() < max_workers_) workers_.emplace_back([this] { loop(); });
    }
    wake_.notify_one();
}

std::size_t WorkerPool::worker_count() {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void WorkerPool::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace korvane::bridge
