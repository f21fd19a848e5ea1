// No OS code: a pool of blocking workers. A job never waits for another job: a new worker starts
// whenever every worker is busy (up to a cap), idle workers are reused, and a worker left idle
// for `idle_timeout` ends, so that a burst of work does not leave its threads behind.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::bridge {

struct WorkerPoolOptions {
    std::size_t max_workers = 64;
    std::string thread_name = "korvane-task";
    std::chrono::milliseconds idle_timeout{30000};
    // Workers run one step below normal priority: background work that must never hold up the
    // threads answering the page while the processors are busy.
    bool background = false;
};

class WorkerPool {
public:
    explicit WorkerPool(WorkerPoolOptions options = {});
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Finishes the jobs already posted, then joins every worker.
    ~WorkerPool();

    void post(std::function<void()> job);
    // Workers alive now (running a job or waiting for one).
    std::size_t worker_count();

private:
    void loop();
    // Called by a worker that is about to end, with the mutex held.
    void retire_current_worker();
    void join_retired(std::unique_lock<std::mutex>& lock);

    const WorkerPoolOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::list<std::thread> workers_;
    std::vector<std::thread> retired_;
};

}  // namespace korvane::bridge
