// Windows only (WebView2): the application's one window, "main", showing the embedded page.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/bridge/dispatcher.h"
#include "shell/bridge_host.h"
#include "shell/event_relay.h"
#include "shell/webview2/borderless_frame.h"
#include "shell/webview2/com_callback.h"
#include "shell/webview2/file_dialogs.h"
#include "shell/webview2/loader.h"
#include "shell/window_controls.h"

namespace korvane::shell::webview2 {

// Texts bound for the page from any thread: the bridge's replies and the core's events, posted in
// the order they were queued. Core threads push; the window's thread drains after the window
// message the push posts. Once closed, pushes are dropped (the page is gone).
class PageOutbox {
public:
    explicit PageOutbox(HWND window) : window_(window) {}
    void push(std::string text);
    std::deque<std::string> take();
    void close();

private:
    std::mutex mutex_;
    HWND window_;
    std::deque<std::string> texts_;
};

// The web view's host: the page in a borderless frame (borderless_frame.h), its requests answered
// from the embedded files and its messages carried to and from the bridge.
class AppWindow final : public WindowControls, private FrameContent {
public:
    AppWindow(bridge::Dispatcher& dispatcher, EventRelay& events, const Loader& loader,
              std::filesystem::path data_folder);
    ~AppWindow() override;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Creates the frame and starts creating the web view (which completes on the message loop).
    // The error text is for the user.
    Result<void, std::string> open();

    // Set when the web view could not be created or its browser process ended; the loop has then
    // been asked to end.
    const std::string& failure() const { return failure_; }
    HWND handle() const { return frame_.handle(); }

    void minimize() override;
    void toggle_maximize() override;
    void close() override;
    void start_drag() override;
    void quit() override;
    FileDialogs* file_dialogs() override { return dialogs_.get(); }

private:
    std::optional<LRESULT> on_message(UINT message, WPARAM wparam, LPARAM lparam) override;
    void fit_web_view();
    void give_up(std::string text);

    HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
    HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
    void configure(ICoreWebView2* web_view);
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
    void receive(ICoreWebView2WebMessageReceivedEventArgs* args);
    void flush_outbox();

    bridge::Dispatcher& dispatcher_;
    EventRelay& events_;
    Loader loader_;
    std::filesystem::path data_folder_;
    BorderlessFrame frame_{*this};
    std::shared_ptr<PageOutbox> outbox_;
    std::unique_ptr<BridgeHost> host_;
    std::unique_ptr<Win32FileDialogs> dialogs_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> web_view_;
    std::string failure_;
    bool closing_ = false;
};

}  // namespace korvane::shell::webview2
