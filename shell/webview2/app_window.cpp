// Windows only (WebView2): the application's one window, "main": the web view's host in the borderless frame.
#include "shell/webview2/app_window.h"

#include <shlwapi.h>

#include <cstdio>
#include <utility>

#include "platform/os_error.h"
#include "platform/win32/wide.h"
#include "shell/assets.h"
#include "shell/opener_script.h"
#include "shell/page_origin.h"
#include "shell/page_request.h"
#include "shell/webview2/web_view_events.h"

namespace korvane::shell::webview2 {
namespace {

using platform::win32::widen;

// Values from WM_APP up are free for an application's own messages, so this cannot clash with a
// system one. The message carries no data: the texts stay in the PageOutbox, and on_message
// answers by calling flush_outbox, which fetches them on the window's thread.
constexpr UINT kOutboxMessage = WM_APP + 1;  // the outbox has texts for the page

// The cast lets a negative HRESULT print as its eight hex digits: E_FAIL gives "0x80004005". That
// is ten characters and a terminator, well within the buffer.
std::string hresult_text(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return code;
}

// Registers `handle` for one of the web view's events, for the web view's whole life.
template <class Handler, class F>
void subscribe(ICoreWebView2* web_view, HRESULT (ICoreWebView2::*add)(Handler*, EventRegistrationToken*), REFIID iid,
               F&& handle) {
    // The token is dropped because no handler is ever unregistered. The temporary callback pointer
    // gives up its reference when the statement ends; the web view holds its own from the add call
    // on.
    EventRegistrationToken token{};
    (web_view->*add)(make_callback<Handler>(iid, std::forward<F>(handle)).get(), &token);
}

}  // namespace

// The lock is held through PostMessageW, so close() cannot clear window_ between the check and the
// post. Posting does not wait for the window's thread, so the lock is held only briefly. Three
// pushes before the window wakes post one message, and the next take() returns all three in order.
void PageOutbox::push(std::string text) {
    std::lock_guard lock(mutex_);
    if (window_ == nullptr) return;
    const bool was_empty = texts_.empty();
    texts_.push_back(std::move(text));
    // One wake-up per batch: the window drains everything that is queued when it runs.
    if (was_empty) PostMessageW(window_, kOutboxMessage, 0, 0);
}

// Swapping in an empty queue under the lock lets the caller send the texts without holding it. A
// push that arrives during the sending finds the queue empty again and posts a new wake-up, so its
// text is not left behind.
std::deque<std::string> PageOutbox::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(texts_, {});
}

// The event and reply callbacks share ownership of the outbox and may outlive the window. Clearing
// window_ under the lock turns their later pushes into no-ops.
void PageOutbox::close() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
    texts_.clear();
}

// The dispatcher and the relay are held by reference and must outlive this object, whose
// destructor still calls the relay. No window exists until open().
AppWindow::AppWindow(bridge::Dispatcher& dispatcher, EventRelay& events, const Loader& loader,
                     std::filesystem::path data_folder)
    : dispatcher_(dispatcher), events_(events), loader_(loader), data_folder_(std::move(data_folder)) {}

AppWindow::~AppWindow() {
    // Nothing from the core may reach the page once the window is going.
    events_.detach();
    if (outbox_) outbox_->close();
    // The controller is a child of the frame's window, so it is closed and released before that
    // window is destroyed.
    if (controller_) controller_->Close();
    web_view_.reset();
    controller_.reset();
    environment_.reset();
    // Destroying the window sends its last messages to on_message. Doing it here, and not leaving
    // it to frame_'s own destructor, means the other members still exist then: frame_ is declared
    // before most of them and would be destroyed after them.
    frame_.destroy();
}

// The frame comes first because the outbox and the dialogs need its handle. Success means only
// that creation has started; a failure after that goes through give_up and shows in failure().
Result<void, std::string> AppWindow::open() {
    if (auto created = frame_.create(); !created) return created;
    outbox_ = std::make_shared<PageOutbox>(frame_.handle());
    dialogs_ = std::make_unique<Win32FileDialogs>(frame_.handle());
    host_ = std::make_unique<BridgeHost>(dispatcher_, this);
    events_.attach([outbox = outbox_](std::string text) { outbox->push(std::move(text)); });

    frame_.show();

    std::error_code ignored;
    std::filesystem::create_directories(data_folder_, ignored);
    auto created = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this](HRESULT result, ICoreWebView2Environment* environment) { return on_environment(result, environment); });
    const HRESULT result = loader_.create_environment(nullptr, data_folder_.c_str(), nullptr, created.get());
    if (FAILED(result)) return korvane::fail("Korvane cannot start its web view (" + hresult_text(result) + ").");
    return {};
}

// Runs from the message loop after open() has returned, so an error cannot go back to open()'s
// caller. It goes to give_up, and the callback itself still reports S_OK.
HRESULT AppWindow::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
        give_up("Korvane cannot start its web view (" + hresult_text(result) + ").");
        return S_OK;
    }
    if (frame_.handle() == nullptr) return S_OK;  // closed meanwhile
    environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
    auto created = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [this](HRESULT result, ICoreWebView2Controller* controller) { return on_controller(result, controller); });
    const HRESULT started = environment_->CreateCoreWebView2Controller(frame_.handle(), created.get());
    if (FAILED(started)) give_up("Korvane cannot create its web view (" + hresult_text(started) + ").");
    return S_OK;
}

HRESULT AppWindow::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) {
        give_up("Korvane cannot create its web view (" + hresult_text(result) + ").");
        return S_OK;
    }
    if (frame_.handle() == nullptr) {
        // controller_ is not set yet, so the destructor would not close this controller; it has to
        // be closed here.
        controller->Close();
        return S_OK;
    }
    controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
    if (FAILED(controller_->get_CoreWebView2(web_view_.put())) || !web_view_) {
        give_up("Korvane cannot create its web view (no web view in the controller).");
        return S_OK;
    }
    // The page's own background while it loads, instead of a white flash.
    if (auto controller2 = controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
        // The values are alpha, red, green and blue: opaque #050505, the same colour the frame's
        // window class paints. A runtime without this interface just skips the step.
        controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0x05, 0x05, 0x05});
    }
    // This must come before Navigate: the start page's own request is answered by the filter and
    // handler registered here, and the opener script must be in place before the first document is
    // created.
    configure(web_view_.get());
    fit_web_view();
    controller_->put_IsVisible(TRUE);
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    web_view_->Navigate(widen(kWebView2StartPage).c_str());
    return S_OK;
}

void AppWindow::configure(ICoreWebView2* web_view) {
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(web_view->get_Settings(settings.put())) && settings) {
        settings->put_IsScriptEnabled(TRUE);
        settings->put_IsWebMessageEnabled(TRUE);
        // The page reaches native code through web messages only, which is why those are switched
        // on just above.
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
#ifdef NDEBUG
        settings->put_AreDevToolsEnabled(FALSE);
        settings->put_AreDefaultContextMenusEnabled(FALSE);
        // No reload, print, find or zoom keys: the page is the whole application.
        if (auto settings3 = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3)) {
            settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        }
#else
        settings->put_AreDevToolsEnabled(TRUE);
#endif
    }

    // The script runs in each new document before the page's own scripts, so it is there again
    // after a reload.
    web_view->AddScriptToExecuteOnDocumentCreated(widen(kOpenerScript).c_str(), nullptr);

    // Every request for the page's origin is answered from memory; nothing goes to the network.
    const std::wstring filter = widen(kWebView2PageOrigin) + L"/*";
    // WebResourceRequested is raised only for addresses that match a filter; without this one
    // serve() would not be called. The wildcard covers every path, and the context covers every
    // kind of resource, such as scripts, styles and images.
    web_view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

    subscribe(web_view, &ICoreWebView2::add_WebResourceRequested, IID_ICoreWebView2WebResourceRequestedEventHandler,
              [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                  serve(args);
                  return S_OK;
              });

    subscribe(web_view, &ICoreWebView2::add_WebMessageReceived, IID_ICoreWebView2WebMessageReceivedEventHandler,
              [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                  receive(args);
                  return S_OK;
              });

    // The window shows its own origin only: links elsewhere reach the desktop's handler through
    // the opener script, never this web view.
    subscribe(web_view, &ICoreWebView2::add_NavigationStarting, IID_ICoreWebView2NavigationStartingEventHandler,
              [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                  decide_navigation(args);
                  return S_OK;
              });

    // No page opens a second window.
    subscribe(web_view, &ICoreWebView2::add_NewWindowRequested, IID_ICoreWebView2NewWindowRequestedEventHandler,
              [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                  refuse_new_window(args);
                  return S_OK;
              });

    // The page needs no camera, location, notifications, clipboard reading, ...
    subscribe(web_view, &ICoreWebView2::add_PermissionRequested, IID_ICoreWebView2PermissionRequestedEventHandler,
              [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                  args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
                  return S_OK;
              });

    // A page process that dies or hangs is replaced by reloading; without its browser process
    // the window cannot go on.
    subscribe(web_view, &ICoreWebView2::add_ProcessFailed, IID_ICoreWebView2ProcessFailedEventHandler,
              [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                  args->get_ProcessFailedKind(&kind);
                  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                      give_up("Korvane's web view stopped unexpectedly. Start Korvane again.");
                  } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                             kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
                      // Reloading starts a fresh page process. Other kinds of failure, such as the
                      // GPU process ending, are left to the web view, which recovers from them
                      // itself.
                      if (web_view_) web_view_->Reload();
                  }
                  return S_OK;
              });
}

void AppWindow::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request || !environment_) return;
    LPWSTR uri_text = nullptr;
    LPWSTR method_text = nullptr;
    request->get_Uri(&uri_text);
    request->get_Method(&method_text);
    const std::string uri = take_co_string(uri_text);
    const std::string method = take_co_string(method_text);

    const auto path = page_path(uri, kWebView2PageOrigin);
    // Only GET and HEAD look up an asset. A POST to an existing file gets the same 404 as an
    // unknown path or an address page_path does not accept.
    const auto asset = path && (method == "GET" || method == "HEAD") ? find_asset(*path) : std::nullopt;

    std::string_view body = "Not Found";
    std::string_view content_type = "text/plain; charset=utf-8";
    int status = 404;
    const wchar_t* reason = L"Not Found";
    if (asset) {
        // HEAD gets the status and content type a GET would, with an empty body.
        body = method == "HEAD" ? std::string_view() : asset->body;
        content_type = asset->mime_type;
        status = 200;
        reason = L"OK";
    }
    const std::wstring headers = page_response_headers(content_type);

    // The stream copies the bytes; the embedded files themselves stay in the program image.
    ComPtr<IStream> stream = ComPtr<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.get(), status, reason, headers.c_str(),
                                                          response.put()))) {
        args->put_Response(response.get());
    }
}

// The reply callback captures the outbox and not this window, so a reply that comes after the
// window has gone is dropped by the closed outbox. host_ is set in open() before the web view is
// requested, so it exists by the time a message arrives.
void AppWindow::receive(ICoreWebView2WebMessageReceivedEventArgs* args) {
    receive_web_message(args, *host_, [outbox = outbox_](std::string reply) { outbox->push(std::move(reply)); });
}

// take() empties the queue even when there is no web view yet, so texts queued before
// on_controller has finished are discarded, not kept for the page.
void AppWindow::flush_outbox() {
    if (!outbox_) return;
    for (const std::string& text : outbox_->take()) {
        if (web_view_) web_view_->PostWebMessageAsString(widen(text).c_str());
    }
}

void AppWindow::fit_web_view() {
    // WM_SIZE can arrive before the controller exists. on_controller calls this again once it
    // does, so the missed size is caught up.
    if (!controller_ || frame_.handle() == nullptr) return;
    controller_->put_Bounds(frame_.content_bounds());
}

void AppWindow::give_up(std::string text) {
    // The first reason is kept: a later failure, often a result of the first, does not replace it.
    if (failure_.empty()) failure_ = std::move(text);
    quit();
}

void AppWindow::minimize() { frame_.minimize(); }

void AppWindow::toggle_maximize() { frame_.toggle_maximize(); }

// Closing ends the application: the window goes at once and the loop ends.
void AppWindow::close() {
    // Both WM_CLOSE and the window controls lead here, so a second request must do nothing. The
    // window is only hidden; the destructor destroys it after closing the web view.
    if (closing_) return;
    closing_ = true;
    frame_.hide();
    quit();
}

void AppWindow::start_drag() { frame_.start_drag(); }

// PostQuitMessage acts on the calling thread's queue, so this must run on the window's thread.
// give_up sets failure_ before calling it, which makes the exit code 1; an ordinary close gives 0.
void AppWindow::quit() { PostQuitMessage(failure_.empty() ? 0 : 1); }

// What the web view needs of the window's messages; the frame handles its own.
std::optional<LRESULT> AppWindow::on_message(UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_SIZE: fit_web_view(); return 0;
        case WM_MOVE:
        case WM_MOVING:
            // The web view cannot see its parent move and needs this to place its popups, such as
            // drop-down lists. The empty result lets the system handle the move as usual.
            if (controller_) controller_->NotifyParentWindowPositionChanged();
            return std::nullopt;
        case WM_SETFOCUS:
            // The keyboard focus is passed on to the page; otherwise it would stay on the frame
            // and typing would not reach the page.
            if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            return 0;
        case kOutboxMessage: flush_outbox(); return 0;
        case kFileDialogMessage:
            if (dialogs_) dialogs_->show_next();
            return 0;
        // Returning 0 keeps the system's default handling from destroying the window at this
        // point.
        case WM_CLOSE: close(); return 0;
        default: return std::nullopt;
    }
}

}  // namespace korvane::shell::webview2
