// No OS code: the pool of blocking workers for task commands. A job never waits for another job:
// a new worker starts whenever every worker is busy (up to a cap), and idle workers are reused.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::bridge {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t max_workers = 64);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Finishes the jobs already posted, then joins every worker.
    ~WorkerPool();

    void post(std::function<void()> job);
    std::size_t worker_count();

private:
    void loop();

    const std::size_t max_workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace korvane::bridge
