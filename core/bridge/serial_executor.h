// No OS code: one thread that runs jobs one at a time, in the order they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace korvane::bridge {

class SerialExecutor {
public:
    // `thread_name` names the thread for debuggers and the process listing.
    explicit SerialExecutor(std::string thread_name = "korvane-serial");
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;
    // Runs the jobs already posted, then joins the thread.
    ~SerialExecutor();

    void post(std::function<void()> job);

private:
    void loop();

    std::string thread_name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the members it uses exist
};

}  // namespace korvane::bridge
