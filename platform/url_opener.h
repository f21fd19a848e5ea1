// No OS code: hands an address to the desktop's default handler (browser, mail program, dialler).
#pragma once

#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// Opens `url` with the handler the desktop has for its scheme, without a command shell. Windows:
// on a thread of its own, through the desktop's Explorer (so the browser runs with the user's
// ordinary rights, not elevated), or ShellExecuteW("open") when no desktop shell runs; returns at
// once, and what the handler then does is not reported. Linux: xdg-open with the address as its
// one argument, returning once it has started. The caller decides which addresses may be opened.
OsResult<void> open_with_default_handler(std::string_view url);

}  // namespace korvane::platform
