// No OS code: a direct-command lane's thread.
#include "core/bridge/serial_executor.h"

#include "platform/thread_name.h"

namespace korvane::bridge {

// Callers append jobs to a queue under one mutex, and the single thread takes them off the front,
// running each with the mutex released so that a job may itself post more.
SerialExecutor::SerialExecutor(std::string thread_name)
    : thread_name_(std::move(thread_name)), thread_([this] { loop(); }) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialExecutor::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialExecutor::loop() {
    platform::name_this_thread(thread_name_);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The wait also ends on stopping_, but the thread leaves only once the queue is empty,
            // so jobs posted earlier still run.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace korvane::bridge
