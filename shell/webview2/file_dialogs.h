// Windows only: the window's file dialogs for selection files (the common item dialogs).
#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "shell/file_dialogs.h"

namespace korvane::shell::webview2 {

// The window posts this to itself for each request; its procedure then calls show_next().
inline constexpr UINT kFileDialogMessage = WM_APP + 2;

// IFileSaveDialog and IFileOpenDialog, modal over the window, offering JSON files. A request
// arrives inside a web view callback, where a dialog's own message loop must not run; it is
// queued and shown once the window's message loop has taken the posted message.
class Win32FileDialogs final : public FileDialogs {
public:
    explicit Win32FileDialogs(HWND owner) : owner_(owner) {}

    void choose_save_path(const std::string& suggested_name, Chosen done) override;
    void choose_open_path(Chosen done) override;

    // Shows the oldest queued dialog and hands its answer on; nothing when none is queued.
    void show_next();

private:
    struct Request {
        bool save;
        std::string suggested_name;
        Chosen done;
    };
    void queue(Request request);

    HWND owner_;
    std::deque<Request> requests_;
    bool showing_ = false;
};

}  // namespace korvane::shell::webview2
