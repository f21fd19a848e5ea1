// No OS code: drains one pipe on a thread of its own, so that a child writing any amount of
// output never stalls on a full pipe while its parent waits for it to exit.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "platform/os_error.h"

namespace korvane::platform {

class PipeCollector {
public:
    // Reads into the buffer; answers the byte count, 0 at the end of the pipe.
    // The function owns the pipe's read end and closes it when destroyed.
    using ReadChunk = std::function<OsResult<std::size_t>(std::span<char>)>;

    // Keeps at most `max_bytes`; whatever comes after is read and dropped, so that a child
    // writing without end never fills this process's memory (nor stalls on a full pipe before
    // its parent ends it). overflowed() then says so.
    PipeCollector(ReadChunk read, std::size_t max_bytes);
    PipeCollector(const PipeCollector&) = delete;
    PipeCollector& operator=(const PipeCollector&) = delete;
    // Joins the reader when it is done; otherwise leaves it to finish on its own, since a
    // process the child started may hold the pipe open long after the child itself ended.
    ~PipeCollector();

    // Everything the pipe delivered, once its write ends are all closed; blocks until then, or
    // until `deadline`, when it answers what has arrived so far and drops whatever comes later
    // (a process the child started may hold the write end for ever). Answers the read error
    // instead if reading failed. Call once.
    OsResult<std::string> take(std::chrono::steady_clock::time_point deadline =
                                    std::chrono::steady_clock::time_point::max());

    // Whether the pipe has delivered more than `max_bytes` so far. Callable at any time, from
    // any thread.
    bool overflowed() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread reader_;
};

}  // namespace korvane::platform
