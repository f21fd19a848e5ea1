// No OS code: `korvane --serve`: the page and the bridge for a browser on this machine.
#pragma once

#include <iosfwd>
#include <string>

#include "core/bridge/dispatcher.h"
#include "platform/result.h"
#include "shell/event_relay.h"

namespace korvane::shell::serve {

// A fresh launch token: 32 bytes from the system's random source, as 64 lower-case hex digits.
Result<std::string, std::string> new_launch_token();

// Serves on 127.0.0.1:<port> (0: a free port) until SIGINT or SIGTERM, first printing to `out`
// "Korvane is serving at http://127.0.0.1:<port>/#token=<token>". Events of `events` go to the
// /events clients meanwhile. The window operations do nothing here; app_restart stops the
// server and starts the program again. Answers the exit code, or why serving failed.
Result<int, std::string> run_serve_mode(bridge::Dispatcher& dispatcher, EventRelay& events, int port,
                                        std::ostream& out);

}  // namespace korvane::shell::serve
