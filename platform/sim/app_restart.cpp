// Simulated host only: /proc/self/exe started again with /proc/self/cmdline's arguments.
#include "platform/app_restart.h"

#include <spawn.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sim/errno_error.h"

extern char** environ;

namespace korvane::platform {

// Success means only that the new process was started: its pid is dropped and nobody waits for it.
OsResult<void> start_new_instance() {
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    if (!cmdline.is_open()) return fail(sim::errno_error(errno, "/proc/self/cmdline"));
    const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // NUL-separated, each argument NUL-terminated.
    std::vector<std::string> arguments;
    // For "app\0-x\0" (7 characters) the steps are start 0, end 3, then start 4, end 6, then start
    // 7, which ends the loop. Two NULs in a row keep an empty argument.
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (arguments.empty()) return fail(os_error(win32_error::kInvalidData));
    std::vector<char*> argv;
    // These pointers reach into `arguments`, which must stay unchanged until the spawn call
    // returns.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, so the result itself is what
    // gets mapped.
    const int error = ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
    if (error != 0) return fail(sim::errno_error(error, "/proc/self/exe"));
    return {};
}

}  // namespace korvane::platform
