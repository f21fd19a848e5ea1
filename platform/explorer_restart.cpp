// No OS code: the order and decisions of a shell restart.
#include "platform/explorer_restart.h"

#include <algorithm>
#include <cctype>

namespace korvane::platform {
namespace {

bool is_explorer(std::string image_name) {
    std::transform(image_name.begin(), image_name.end(), image_name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return image_name == "explorer.exe";
}

}  // namespace

Result<void, std::string> restart_shell(ShellSteps& steps) {
    const std::optional<ShellProcess> shell = steps.current_shell();
    if (!shell) return fail(std::string("Explorer is not running in this session, so there is nothing to restart."));
    // Another shell (a kiosk, a replacement) is not ours to end.
    if (!is_explorer(shell->image_name)) {
        return fail("This session's shell is " + shell->image_name + ", not Explorer; it was left running.");
    }
    // Without its user's token the shell could only come back with this process's rights.
    if (auto kept = steps.keep_owner_token(*shell); !kept) {
        if (auto task = steps.prepare_signed_in_user_task(); !task) {
            return fail("Explorer was left running: its user's rights cannot be read: " + kept.error().message +
                        " Nor can a task start it as the signed-in user: " + task.error().message);
        }
    }
    if (auto ended = steps.end(*shell); !ended) return fail("Explorer cannot be ended: " + ended.error().message);
    if (steps.came_back(*shell)) return {};
    if (auto started = steps.start_as_owner(); !started) {
        return fail("Explorer did not come back and cannot be started: " + started.error().message +
                    " Sign out and in again to get the desktop back.");
    }
    return {};
}

}  // namespace korvane::platform
