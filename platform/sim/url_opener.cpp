// Simulated host only: xdg-open, started as a child process with the address as its argument.
#include "platform/url_opener.h"

#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace korvane::platform {

OsResult<void> open_with_default_handler(std::string_view url) {
    const std::vector<std::string> arguments{std::string(url)};
    auto child = ChildProcess::start("xdg-open", arguments);
    if (!child) return fail(std::move(child).error());
    // xdg-open may wait for the program it starts; reap it on a thread of its own rather than
    // holding up the caller or ending the handler with the handle.
    std::thread([child = std::move(child).value()]() mutable { (void)child.wait(); }).detach();
    return {};
}

}  // namespace korvane::platform
