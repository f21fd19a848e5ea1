// Linux only (WebKitGTK): the korvane://app/ scheme that serves the embedded page.
#pragma once

#include <webkit2/webkit2.h>

namespace korvane::shell::gtk {

// Registers the scheme on `context`: every request is answered from the files compiled into the
// program, with the page's Content-Security-Policy; anything else is a 404. The scheme counts as
// secure (the page's local storage and module scripts work as on https).
void register_page_scheme(WebKitWebContext* context);

}  // namespace korvane::shell::gtk
