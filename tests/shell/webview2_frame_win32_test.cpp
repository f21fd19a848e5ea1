// The WebView2 window's frame, with the real window manager of the host (under Wine here). No
// WebView2 runtime runs here: the loader is replaced by functions that fail or never answer, so
// what is checked is the window around the web view.
#ifdef KORVANE_HAS_WEBVIEW2

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge/dispatcher.h"
#include "shell/event_relay.h"
#include "shell/webview2/app_window.h"

namespace korvane::shell::webview2 {
namespace {

// Reports success but never calls the completion handler, so open() succeeds and the window stays
// without a web view. That lets the frame tests measure the window alone.
HRESULT STDAPICALLTYPE never_answers(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
    return S_OK;
}

// Fails in the call itself, before any handler could run, so the error has to come back from
// open().
HRESULT STDAPICALLTYPE refuses(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
    return E_ACCESSDENIED;
}

// Accepts the request, then reports failure through the handler. Invoke runs before this function
// returns, so the window learns of the failure while open() is still on the stack.
HRESULT STDAPICALLTYPE answers_with_failure(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    return handler->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
}

Loader fake_loader(Loader::CreateEnvironment create) {
    Loader loader;
    loader.create_environment = create;
    return loader;
}

// The exit code of the WM_QUIT the window posted, or -1 when none is waiting.
int posted_quit() {
    MSG message{};
    // Dispatches everything queued on this thread until WM_QUIT turns up, so the windows handle
    // their pending messages on the way. PM_REMOVE takes the quit message out too: a second call
    // returns -1 unless another quit was posted.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return -1;
}

SIZE window_size(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Wine creates windows only with a display (the test command runs the suite in Xvfb).
bool windows_can_be_created() {
    // Made without WS_VISIBLE, so the probe does not flash up on the screen.
    const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return true;
}

class WebView2Frame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!windows_can_be_created()) GTEST_SKIP() << "no display: windows cannot be created here";
        data_ = std::filesystem::temp_directory_path() / "korvane-webview2-frame-test";
        posted_quit();  // nothing left over from an earlier test
    }

    // Reports a failed open with ADD_FAILURE because ASSERT macros need a function returning void.
    // The null result then stops the calling test at its own ASSERT_TRUE.
    std::unique_ptr<AppWindow> open(Loader::CreateEnvironment create) {
        auto window = std::make_unique<AppWindow>(dispatcher_, events_, fake_loader(create), data_);
        auto opened = window->open();
        if (!opened) {
            ADD_FAILURE() << opened.error();
            return nullptr;
        }
        return window;
    }

    // Declared before dispatcher_, whose context is built from it: members are constructed in this
    // order and destroyed in reverse.
    EventRelay events_;
    bridge::Dispatcher dispatcher_{bridge::Context{events_}, {}};
    std::filesystem::path data_;
};

TEST_F(WebView2Frame, OpensBorderlessAt1280By800AndCannotBeMadeSmallerThan1280By720) {
    auto window = open(never_answers);
    ASSERT_TRUE(window);
    const HWND handle = window->handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(IsWindowVisible(handle));
    wchar_t title[32]{};
    GetWindowTextW(handle, title, 32);
    EXPECT_STREQ(title, L"Korvane");
    const LONG style = GetWindowLongW(handle, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);

    // GetDpiForWindow gives 0 on failure; 96 then stands for 100 % scaling.
    const UINT dpi = GetDpiForWindow(handle) ? GetDpiForWindow(handle) : 96;
    // Expected sizes are in logical pixels and scaled as the window's are: at 144 DPI, 1280
    // becomes 1280 * 144 / 96 = 1920.
    const auto scaled = [dpi](int logical) { return MulDiv(logical, static_cast<int>(dpi), 96); };
    const SIZE initial = window_size(handle);
    EXPECT_EQ(initial.cx, scaled(1280));
    EXPECT_EQ(initial.cy, scaled(800));
    // A client rectangle starts at 0,0, so its right and bottom are the width and height and can
    // be compared with the outer size directly.
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, initial.cx) << "no native frame takes a part of the window";
    EXPECT_EQ(client.bottom, initial.cy);

    // Width and height are held to the minimum separately: 1000 x 900 widens to 1280 but keeps its
    // 900, 1290 x 700 grows only to 720 high, and 1284 x 810 stays as asked.
    struct Case {
        int width, height, expected_width, expected_height;
    };
    // Sizes that fit a 1280 x 1024 screen, the smallest the suite runs on (larger windows are
    // held to the screen by the system, not by this window).
    for (const Case& c : {Case{640, 480, 1280, 720}, Case{1000, 900, 1280, 900}, Case{1290, 700, 1290, 720},
                          Case{1284, 810, 1284, 810}}) {
        SetWindowPos(handle, nullptr, 0, 0, scaled(c.width), scaled(c.height), SWP_NOMOVE | SWP_NOZORDER);
        const SIZE size = window_size(handle);
        EXPECT_EQ(size.cx, scaled(c.expected_width)) << c.width << "x" << c.height;
        EXPECT_EQ(size.cy, scaled(c.expected_height)) << c.width << "x" << c.height;
    }
}

TEST_F(WebView2Frame, TheBandAroundThePageResizesTheWindowUnlessItIsMaximised) {
    auto window = open(never_answers);
    ASSERT_TRUE(window);
    const HWND handle = window->handle();
    RECT rect{};
    GetWindowRect(handle, &rect);
    // Asks the window procedure directly, with no mouse involved. WM_NCHITTEST takes screen
    // coordinates, hence the offsets from GetWindowRect.
    const auto hit = [handle](int x, int y) {
        return SendMessageW(handle, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    };
    EXPECT_EQ(hit(rect.left, rect.top), HTTOPLEFT);
    EXPECT_EQ(hit(rect.left + 1, (rect.top + rect.bottom) / 2), HTLEFT);
    // The right and bottom of a window rectangle lie just outside it, so the last pixel is one
    // less on both axes.
    EXPECT_EQ(hit(rect.right - 1, rect.bottom - 1), HTBOTTOMRIGHT);
    EXPECT_EQ(hit((rect.left + rect.right) / 2, rect.bottom - 2), HTBOTTOM);
    EXPECT_EQ(hit((rect.left + rect.right) / 2, rect.top + 40), HTCLIENT);

    window->toggle_maximize();
    EXPECT_TRUE(IsZoomed(handle));
    GetWindowRect(handle, &rect);
    RECT client{};
    GetClientRect(handle, &client);
    // Takes the client area's own corner in screen coordinates, since a maximised window's outer
    // rectangle may reach past it. The restored window answers HTTOPLEFT at its corner; maximised,
    // it must not offer resizing.
    POINT corner{0, 0};
    ClientToScreen(handle, &corner);
    EXPECT_EQ(hit(corner.x, corner.y), HTCLIENT);
    window->toggle_maximize();
    EXPECT_FALSE(IsZoomed(handle));
}

TEST_F(WebView2Frame, ClosingHidesTheWindowAndEndsTheLoopWithExitCodeZero) {
    auto window = open(never_answers);
    ASSERT_TRUE(window);
    window->close();
    EXPECT_FALSE(IsWindowVisible(window->handle()));
    // Also removes the quit message, so the check after the second window cannot pass on this
    // one's.
    EXPECT_EQ(posted_quit(), 0);
    EXPECT_EQ(window->failure(), "");

    // The system's close (Alt+F4, the taskbar) takes the same way.
    auto second = open(never_answers);
    ASSERT_TRUE(second);
    SendMessageW(second->handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(second->handle()));
    EXPECT_EQ(posted_quit(), 0);
}

TEST_F(WebView2Frame, AWebViewThatCannotStartIsAnErrorForTheUser) {
    // Built directly, not through the fixture's open(), which would count the expected error as a
    // test failure.
    AppWindow refused(dispatcher_, events_, fake_loader(refuses), data_);
    auto opened = refused.open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "Korvane cannot start its web view (0x80070005).");

    AppWindow failed(dispatcher_, events_, fake_loader(answers_with_failure), data_);
    // Here open() succeeds although the handler has already reported the failure; it shows up as
    // exit code 1 and in failure().
    ASSERT_TRUE(failed.open());
    EXPECT_EQ(posted_quit(), 1);
    EXPECT_EQ(failed.failure(), "Korvane cannot start its web view (0x80070002).");
}

TEST(PageOutbox, WakesTheWindowOncePerBatchKeepsOrderAndDropsEverythingOnceClosed) {
    if (!windows_can_be_created()) GTEST_SKIP() << "no display: windows cannot be created here";
    // A message-only window: never shown, but it has a queue for the wake-ups to be posted to.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Removes what it counts, so each call sees only the wake-ups posted since the last one.
    const auto wake_ups = [window] {
        int count = 0;
        MSG message{};
        while (PeekMessageW(&message, window, WM_APP, WM_APP + 0x100, PM_REMOVE)) ++count;
        return count;
    };
    PageOutbox outbox(window);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&outbox, t] {
            for (int i = 0; i < 100; ++i) outbox.push(std::to_string(t) + ":" + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    // Nothing was taken between the 400 pushes, so they form one batch with a single wake-up. The
    // take() below ends the batch, and the next push must wake the window again.
    EXPECT_EQ(wake_ups(), 1);
    const auto texts = outbox.take();
    ASSERT_EQ(texts.size(), 400u);
    int last[4] = {-1, -1, -1, -1};  // each thread's texts stay in the order it pushed them
    for (const std::string& text : texts) {
        // "2:57" gives thread 2 and index 57; the text after position 2 is the index because
        // thread numbers have one digit. Threads may interleave, so order is checked per thread.
        const int t = text[0] - '0';
        const int i = std::stoi(text.substr(2));
        EXPECT_EQ(i, last[t] + 1);
        last[t] = i;
    }
    outbox.push("next");
    EXPECT_EQ(wake_ups(), 1);
    // "next" is still queued here, so the empty take() below shows that closing drops waiting
    // texts as well as later pushes.
    outbox.close();
    outbox.push("after close");
    EXPECT_TRUE(outbox.take().empty());
    EXPECT_EQ(wake_ups(), 0);
    DestroyWindow(window);
}

}  // namespace
}  // namespace korvane::shell::webview2

#endif  // KORVANE_HAS_WEBVIEW2
