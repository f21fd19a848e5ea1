// No OS code: hands an address to the desktop's default handler (browser, mail program, dialler).
#pragma once

#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// Opens `url` with the handler the desktop has for its scheme, without a shell: Windows through
// ShellExecuteW("open"), Linux through xdg-open with the address as its one argument. Returns
// once the handler has been started. The caller decides which addresses may be opened.
OsResult<void> open_with_default_handler(std::string_view url);

}  // namespace korvane::platform
