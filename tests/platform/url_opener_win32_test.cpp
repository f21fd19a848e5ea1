// Windows only: which way an address is opened, and where, with both ways replaced by recorders
// (no browser is started).
#include "platform/url_opener.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/url_opener_hooks.h"

namespace korvane::platform {
namespace {

using namespace std::chrono_literals;

struct Call {
    std::string way;  // "desktop" or "fallback"
    std::wstring url;
    DWORD thread = 0;
    bool single_threaded_apartment = false;
};

// What the recorders saw; the desktop recorder answers `desktop_present` and, when asked, first
// waits for the test to let it go (at most a few seconds, noting whether it was let go).
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
    bool desktop_present = true;
    bool hold_desktop = false;
    bool released = false;
    bool desktop_was_released = false;

    void record(const char* way, const std::wstring& url) {
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        const bool sta = SUCCEEDED(CoGetApartmentType(&type, &qualifier)) &&
                         (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
        std::lock_guard lock(mutex);
        calls.push_back({way, url, GetCurrentThreadId(), sta});
        changed.notify_all();
    }
    // Waits until `count` calls were recorded (false after a generous bound).
    bool wait_for_calls(std::size_t count, std::chrono::milliseconds bound = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, bound, [&] { return calls.size() >= count; });
    }
};

Recorder* recorder = nullptr;

// Recording is the last thing each recorder does with the recorder: the test may end once it sees
// the call.
bool record_desktop(const std::wstring& url) {
    bool present = false;
    {
        std::unique_lock lock(recorder->mutex);
        if (recorder->hold_desktop) {
            recorder->desktop_was_released =
                recorder->changed.wait_for(lock, 5s, [] { return recorder->released; });
        }
        present = recorder->desktop_present;
    }
    recorder->record("desktop", url);
    return present;
}

void record_fallback(const std::wstring& url) { recorder->record("fallback", url); }

class UrlOpenerWin32Test : public ::testing::Test {
protected:
    UrlOpenerWin32Test() {
        recorder = &seen_;
        saved_ = url_opener_hooks::replace({record_desktop, record_fallback});
    }
    ~UrlOpenerWin32Test() override {
        url_opener_hooks::replace(saved_);
        recorder = nullptr;
    }

    Recorder seen_;
    url_opener_hooks::Openers saved_{};
};

constexpr char kUrl[] = "https://korvane.test/caf\xc3\xa9?a=1&b=2";
const std::wstring kWideUrl = L"https://korvane.test/caf\u00e9?a=1&b=2";

TEST_F(UrlOpenerWin32Test, TheDesktopShellOpensItWhenPresentAndTheFallbackOnlyOtherwise) {
    for (const bool present : {true, false}) {
        {
            std::lock_guard lock(seen_.mutex);
            seen_.calls.clear();
            seen_.desktop_present = present;
        }
        ASSERT_TRUE(open_with_default_handler(kUrl));
        const std::size_t expected = present ? 1 : 2;
        ASSERT_TRUE(seen_.wait_for_calls(expected)) << present;
        // A fallback after a desktop shell that opened it would come at once; give it time to show.
        if (present) seen_.wait_for_calls(2, 300ms);
        std::lock_guard lock(seen_.mutex);
        ASSERT_EQ(seen_.calls.size(), expected) << present;
        EXPECT_EQ(seen_.calls[0].way, "desktop");
        if (!present) {
            EXPECT_EQ(seen_.calls[1].way, "fallback");
            EXPECT_EQ(seen_.calls[1].thread, seen_.calls[0].thread);
        }
        for (const Call& call : seen_.calls) {
            EXPECT_EQ(call.url, kWideUrl) << call.way;
            EXPECT_NE(call.thread, GetCurrentThreadId()) << call.way;
            EXPECT_TRUE(call.single_threaded_apartment) << call.way;
        }
    }
}

// The caller returns while the shell is still busy with the address.
TEST_F(UrlOpenerWin32Test, TheCallerDoesNotWaitForTheShell) {
    {
        std::lock_guard lock(seen_.mutex);
        seen_.hold_desktop = true;
    }
    ASSERT_TRUE(open_with_default_handler(kUrl));
    {
        std::lock_guard lock(seen_.mutex);
        EXPECT_TRUE(seen_.calls.empty());
        seen_.released = true;
        seen_.changed.notify_all();
    }
    ASSERT_TRUE(seen_.wait_for_calls(1));
    std::lock_guard lock(seen_.mutex);
    EXPECT_TRUE(seen_.desktop_was_released) << "the call waited for the desktop shell";
}

}  // namespace
}  // namespace korvane::platform
