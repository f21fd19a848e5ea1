// No OS code: restarting the Windows shell (Explorer) of this session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os_error.h"

namespace korvane::platform {

// Restarts Explorer for this session only, so that it comes back with the signed-in user's own
// rights and never with this elevated process's: ends the process that owns this session's
// shell, lets Windows start its shell again, and starts Explorer with the shell owner's token
// only when Windows did not. Other users' sessions and separate folder-window processes are
// left alone. The error text is for the user. The simulated host has no shell: it notes the
// restart in explorer_restarts.log under its root.
Result<void, std::string> restart_explorer();

// The shell process of this session.
struct ShellProcess {
    std::uint32_t pid = 0;
    std::string image_name;  // "explorer.exe" for Explorer
};

// The steps of a restart, apart so that their order and decisions can be tested without ending
// a real shell.
class ShellSteps {
public:
    virtual ~ShellSteps() = default;
    // The owner of this session's shell window; nothing when no shell runs.
    virtual std::optional<ShellProcess> current_shell() = 0;
    // Keeps the shell owner's token, to start the shell again as that user.
    virtual OsResult<void> keep_owner_token(const ShellProcess& shell) = 0;
    // The other way back when the owner's token cannot be read (the shell belongs to another
    // account than this process's, as when a standard user elevated Korvane with an
    // administrator's password): a one-off task that starts Explorer as the session's signed-in
    // user, in that user's own sign-in. Checks that the task can be made.
    virtual OsResult<void> prepare_signed_in_user_task() = 0;
    // Ends the shell process and waits (bounded) until it is gone.
    virtual OsResult<void> end(const ShellProcess& shell) = 0;
    // Waits (bounded) for Windows to bring a new shell up; true once another process owns it.
    virtual bool came_back(const ShellProcess& ended) = 0;
    // Starts Explorer with the kept token, or through the prepared task.
    virtual OsResult<void> start_as_owner() = 0;
};

// The restart over `steps`: nothing is ended unless it can be started again as its own user.
Result<void, std::string> restart_shell(ShellSteps& steps);

}  // namespace korvane::platform
