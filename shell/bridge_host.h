// No OS code: the bridge's end inside a shell: wire messages in, replies out, shell operations.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/bridge/dispatcher.h"
#include "platform/os_error.h"
#include "shell/window_controls.h"

namespace korvane::shell {

// Reaches the desktop for the shell operations that leave the window; tests replace them.
struct DesktopActions {
    std::function<platform::OsResult<void>(std::string_view url)> open_url;
    std::function<platform::OsResult<void>()> start_new_instance;
};

// The platform's own: the default URL handler and a new process of this program.
DesktopActions platform_desktop_actions();

// The vendor's web site as this build (or, on the simulated host, the environment) sets it.
std::string configured_website_url();

// What a shell operation is given: the window (none in serve mode), the desktop, the settings it
// answers from, the arguments it was sent and the one way to answer.
struct ShellContext {
    WindowControls* window;
    const DesktopActions& desktop;
    const std::string& website_url;
    std::string_view name;  // the operation's own, for the argument refusals
    const Json& args;
    // Call exactly once, from any thread; copies travel to whatever answers later.
    std::function<void(Reply)> reply;
};

// A shell operation answers through `context.reply`, at once or later from another thread.
using ShellOperationFn = void (*)(ShellContext& context);

struct ShellOperation {
    std::string_view name;
    ShellOperationFn run;
};

// The operations the shell answers itself, before the command table (their names are not in it):
//   window_minimize, window_toggle_maximize, window_close, window_start_drag: through
//       WindowControls, answered null before acting (closing may take the page and its reply with
//       it); without a window (serve mode) they do nothing;
//   open_url {url}: http, https, mailto and tel only (see url_check.h), answered from a thread
//       of its own once the desktop took the address or could not (then the page offers it to copy);
//   app_restart: starts the program again, then quits through WindowControls;
//   app_quit: quits through WindowControls (after an update, whose installer starts the new
//       version itself); refused without a window, as app_restart is;
//   website_url: the vendor's web site address, as text (the page has no settings of its own);
//   save_selection_file {suggestedName, text}: the window's save dialog, then the text written
//       to the chosen file; the file's name, or null when the user cancelled;
//   open_selection_file: the window's open dialog, then the chosen file read; {name, text}, or
//       null when the user cancelled (files: see selection_file.h). Without file dialogs (serve
//       mode) both are refused: the page downloads and picks files itself there.
std::span<const ShellOperation> shell_operations();

// Takes the page's messages in the wire format {"id": n, "cmd": "...", "args": {...}} and answers
// each with exactly one reply text, {"id": n, "ok": true, "value": ...} or
// {"id": n, "ok": false, "error": "..."}. A message that cannot be read is answered with an error
// (its id when one can be read, else null). A shell operation's name runs the operation; every
// other name goes to the dispatcher, which rejects names outside its table.
class BridgeHost {
public:
    using ReplyFn = std::function<void(std::string reply_text)>;

    BridgeHost(bridge::Dispatcher& dispatcher, WindowControls* controls,
               DesktopActions desktop = platform_desktop_actions(),
               std::string website_url = configured_website_url());

    // Callable from any thread. `reply` is called exactly once: shell operations and unreadable
    // messages at once on the calling thread (open_url and the file dialogs later, from another),
    // commands later from a core thread.
    void handle_message(std::string_view message_text, ReplyFn reply);

private:
    bridge::Dispatcher& dispatcher_;
    WindowControls* controls_;
    DesktopActions desktop_;
    std::string website_url_;
};

}  // namespace korvane::shell
