// Windows only: the application window's frame. A normal overlapped window (so it snaps, animates
// and keeps its drop shadow) whose non-client area is removed: the page draws its own title bar.
// While the window is not maximised, a band of kResizeBorder logical pixels around the content
// belongs to the frame and resizes it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/win32/unique.h"

namespace korvane::shell::webview2 {

// What the frame holds: it is given every window message the frame does not handle itself.
class FrameContent {
public:
    // The message's result, or nothing for the system's default handling.
    virtual std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam) = 0;

protected:
    ~FrameContent() = default;
};

class BorderlessFrame {
public:
    explicit BorderlessFrame(FrameContent& content) : content_(content) {}
    BorderlessFrame(const BorderlessFrame&) = delete;
    BorderlessFrame& operator=(const BorderlessFrame&) = delete;

    // Creates the window, hidden: sized for its monitor's DPI, held to the monitor's work area and
    // centred there. The error text is for the user.
    Result<void, std::string> create();
    void show();
    // Destroys the window now (the content gets the messages of its end).
    void destroy() { window_.reset(); }

    // Null before create() and once the window is gone.
    HWND handle() const { return window_.get(); }
    // Where the content goes: the client area less the resize band (none while maximised).
    RECT content_bounds() const;

    void minimize();
    void toggle_maximize();
    void hide();
    // Starts the system's move loop, as a press on a title bar would.
    void start_drag();

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT hit_test(LPARAM lparam) const;
    int scaled(int logical) const;

    FrameContent& content_;
    platform::win32::WindowHandle window_;
};

}  // namespace korvane::shell::webview2
