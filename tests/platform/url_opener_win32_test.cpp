// Windows only: an address is opened through the desktop's shell or not at all, on a thread of its
// own, and the caller hears which; the desktop shell is replaced by a recorder (no browser starts).
#include "platform/url_opener.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/url_opener_hooks.h"

namespace korvane::platform {
namespace {

using namespace std::chrono_literals;

struct Call {
    std::wstring url;
    DWORD thread = 0;
    bool single_threaded_apartment = false;
};

// What the recorder saw; it answers `desktop_present` and, when asked, first waits for the test to
// let it go (at most a few seconds).
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
    bool desktop_present = true;
    bool hold_desktop = false;
    bool released = false;
};

Recorder* recorder = nullptr;

bool record_desktop(const std::wstring& url) {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    const bool sta =
        SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
    std::unique_lock lock(recorder->mutex);
    recorder->calls.push_back({url, GetCurrentThreadId(), sta});
    recorder->changed.notify_all();
    if (recorder->hold_desktop) recorder->changed.wait_for(lock, 5s, [] { return recorder->released; });
    return recorder->desktop_present;
}

class UrlOpenerWin32Test : public ::testing::Test {
protected:
    UrlOpenerWin32Test() {
        recorder = &seen_;
        saved_ = url_opener_hooks::replace({record_desktop});
        saved_wait_ = url_opener_hooks::replace_answer_wait(url_opener_hooks::answer_wait());
    }
    ~UrlOpenerWin32Test() override {
        release();
        url_opener_hooks::replace(saved_);
        url_opener_hooks::replace_answer_wait(saved_wait_);
        // A held recorder thread may still be on its way out.
        std::this_thread::sleep_for(50ms);
        recorder = nullptr;
    }

    void release() {
        std::lock_guard lock(seen_.mutex);
        seen_.released = true;
        seen_.changed.notify_all();
    }

    Recorder seen_;
    url_opener_hooks::Openers saved_{};
    std::chrono::milliseconds saved_wait_{};
};

constexpr char kUrl[] = "https://korvane.test/caf\xc3\xa9?a=1&b=2";
const std::wstring kWideUrl = L"https://korvane.test/caf\u00e9?a=1&b=2";

// The desktop shell is the only way: when it cannot take the address the call fails with a text
// that says so, and nothing else is tried.
TEST_F(UrlOpenerWin32Test, OnlyTheDesktopShellOpensAndItsRefusalIsTheAnswer) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        {
            std::lock_guard lock(seen_.mutex);
            seen_.calls.clear();
            seen_.desktop_present = present;
        }
        const auto opened = open_with_default_handler(kUrl);
        if (present) {
            EXPECT_TRUE(opened.ok()) << opened.error().message;
        } else {
            ASSERT_FALSE(opened.ok());
            EXPECT_EQ(opened.error(), url_opener_error::no_desktop_shell());
            EXPECT_EQ(opened.error().message,
                      "The desktop's shell could not take the address, and it is not opened as administrator (os error 1062)");
        }
        std::this_thread::sleep_for(100ms);  // room for any second attempt to show
        std::lock_guard lock(seen_.mutex);
        ASSERT_EQ(seen_.calls.size(), 1u);
        EXPECT_EQ(seen_.calls[0].url, kWideUrl);
        EXPECT_NE(seen_.calls[0].thread, GetCurrentThreadId());
        EXPECT_TRUE(seen_.calls[0].single_threaded_apartment);
    }
}

// The caller hears the shell's answer, waiting for it a bounded time only.
TEST_F(UrlOpenerWin32Test, TheCallerWaitsForTheAnswerButNotForever) {
    {
        std::lock_guard lock(seen_.mutex);
        seen_.hold_desktop = true;
    }
    auto pending = std::async(std::launch::async, [] { return open_with_default_handler(kUrl); });
    EXPECT_EQ(pending.wait_for(300ms), std::future_status::timeout) << "answered before the shell did";
    release();
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(pending.get().ok());

    {
        std::lock_guard lock(seen_.mutex);
        seen_.released = false;
    }
    url_opener_hooks::replace_answer_wait(200ms);
    const auto late = open_with_default_handler(kUrl);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error(), url_opener_error::no_answer());
}

// The program holds no way to start a handler itself: ShellExecute is not among its imports.
TEST(UrlOpenerProgramWin32Test, TheProgramDoesNotImportShellExecute) {
    std::ifstream in(KORVANE_EXE, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 100'000u);
    for (const char* name : {"ShellExecuteW", "ShellExecuteExW", "ShellExecuteA", "ShellExecuteExA"}) {
        EXPECT_EQ(image.find(std::string(name) + '\0'), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace korvane::platform
