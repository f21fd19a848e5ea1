// Windows only: the way url_opener.cpp opens an address and how long it waits for it, replaceable
// by tests so that they can see what is used, on which thread, without starting a browser.
#pragma once

#include <chrono>
#include <string>

namespace korvane::platform::url_opener_hooks {

struct Openers {
    // Through the desktop's unelevated Explorer; false when there is none or it refused. There is
    // no other way: nothing is opened from the elevated process itself.
    bool (*desktop_shell)(const std::wstring& url);
};

// Puts `openers` in place for the calls that start afterwards and answers the ones before.
Openers replace(Openers openers);

// How long open_with_default_handler waits for the desktop shell's answer (15 s), and its
// replacement for the calls that start afterwards (answering the one before).
std::chrono::milliseconds answer_wait();
std::chrono::milliseconds replace_answer_wait(std::chrono::milliseconds wait);

}  // namespace korvane::platform::url_opener_hooks
