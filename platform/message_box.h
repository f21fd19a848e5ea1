// No OS code: the modal error message box (MessageBoxW on Windows; standard error when simulated).
#pragma once

#include <string_view>

namespace korvane::platform {

// Blocks until the user closes the box: no owner window, an error icon and one OK button.
void show_error_box(std::string_view caption, std::string_view text);

}  // namespace korvane::platform
