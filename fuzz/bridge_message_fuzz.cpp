// No OS code: the bridge's wire reader and the shell operations answered before the command
// table, fed one page message at a time. The dispatcher behind it has an empty table, so every
// command name it receives is answered at once with its refusal, and the desktop and window are
// stand-ins that only record what they were asked. Every message gets exactly one reply, a JSON
// object carrying the message's id (null when none could be read).
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/bridge/dispatcher.h"
#include "fuzz/fuzz_check.h"
#include "shell/bridge_host.h"

namespace {

using korvane::Json;
namespace bridge = korvane::bridge;
namespace shell = korvane::shell;

class DroppedEvents : public bridge::EventSink {
public:
    void emit(std::string_view, const Json&) override {}
};

class CountingWindow : public shell::WindowControls {
public:
    void minimize() override { ++calls; }
    void toggle_maximize() override { ++calls; }
    void close() override { ++calls; }
    void start_drag() override { ++calls; }
    void quit() override { ++calls; }
    int calls = 0;
};

bool url_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// What was handed to the desktop's URL handler: only characters a URL may hold, so the handler's
// command line cannot be cut short or extended.
void check_opened_url(std::string_view url) {
    for (const char c : url) FUZZ_CHECK(url_character(c));
    std::string scheme(url.substr(0, url.find(':')));
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    FUZZ_CHECK(scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DroppedEvents events;
    static bridge::Dispatcher dispatcher(bridge::Context{events}, std::span<const bridge::CommandSpec>{});
    static int restarts = 0;
    static CountingWindow window;
    static shell::BridgeHost host(
        dispatcher, &window,
        shell::DesktopActions{[](std::string_view url) -> korvane::platform::OsResult<void> {
                                  check_opened_url(url);
                                  return {};
                              },
                              []() -> korvane::platform::OsResult<void> {
                                  ++restarts;
                                  return {};
                              }},
        "https://korvane.invalid/");

    const std::string_view text = korvane::fuzz::as_text(data, size);
    // Most answers come before handle_message returns; open_url's comes from a thread of its own,
    // so the reply is waited for (briefly) before anything here goes out of scope.
    struct Replies {
        std::mutex mutex;
        std::condition_variable arrived;
        int count = 0;
        std::string text;
    };
    auto replies = std::make_shared<Replies>();
    host.handle_message(text, [replies](std::string reply) {
        const std::lock_guard lock(replies->mutex);
        ++replies->count;
        replies->text = std::move(reply);
        replies->arrived.notify_all();
    });
    std::string reply_text;
    {
        std::unique_lock lock(replies->mutex);
        replies->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return replies->count > 0; });
        FUZZ_CHECK(replies->count == 1);
        reply_text = replies->text;
    }

    const Json reply = Json::parse(reply_text, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(reply.is_object());
    FUZZ_CHECK(reply.contains("id") && (reply["id"].is_null() || reply["id"].is_number_integer()));
    FUZZ_CHECK(reply.contains("ok") && reply["ok"].is_boolean());
    if (reply["ok"].get<bool>()) {
        FUZZ_CHECK(reply.contains("value"));
    } else {
        FUZZ_CHECK(reply.contains("error") && reply["error"].is_string());
    }
    // The id travels back unchanged whenever the message could be read at all. Text holding a raw
    // NUL cannot: JSON never holds one, and the parser here would stop at it and read only the part
    // before it, which the host rightly refuses to take for the message.
    const Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    const bool readable = text.find('\0') == std::string_view::npos;
    if (!readable) {
        FUZZ_CHECK(reply["id"].is_null() && reply["ok"] == false && reply["error"] == "Malformed bridge message: not JSON.");
    } else if (message.is_object() && message.contains("id") && message["id"].is_number_integer()) {
        FUZZ_CHECK(reply["id"] == message["id"]);
    }
    return 0;
}
