// Windows only: the two ways url_opener.cpp opens an address, replaceable by tests so that they
// can see which one is used, on which thread, without starting a browser.
#pragma once

#include <string>

namespace korvane::platform::url_opener_hooks {

struct Openers {
    // Through the desktop's unelevated Explorer; false when there is none or it refused.
    bool (*desktop_shell)(const std::wstring& url);
    // From this process, when the desktop shell could not open it.
    void (*fallback)(const std::wstring& url);
};

// Puts `openers` in place for the calls that start afterwards and answers the ones before.
Openers replace(Openers openers);

}  // namespace korvane::platform::url_opener_hooks
