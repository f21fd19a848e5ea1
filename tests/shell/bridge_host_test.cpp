/*
 * Drives the bridge host with JSON messages, as the page would send them, and compares the JSON
 * replies. The host answers window, restart, quit, URL and website operations itself and passes
 * other names to the dispatcher, which here knows a single echo command. The window and the
 * desktop are replaced by recorders, so the tests see which calls were made without a real window
 * or browser. The send helper waits for the reply and checks that there was just one, and most
 * tests compare that reply and then the recorded calls.
 */
#include "shell/bridge_host.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "shell/url_check.h"
#include "tests/support/recording_event_sink.h"

namespace korvane::shell {
namespace {

// One command of our own, so that routing is seen without touching the machine.
Result<bridge::PreparedCommand, std::string> echo(const Json& args, bridge::Context&) {
    // The arguments are captured by value because the work function can run after echo has
    // returned, when the reference may no longer be valid. The second function turns an error text
    // into a rejected reply.
    return bridge::PreparedCommand{[args] { return Reply(args); }, [](const std::string& r) { return Reply(fail(r)); }};
}
// With echo as the one row, any other name that reaches the dispatcher must come back as not
// found.
constexpr bridge::CommandSpec kTable[] = {{"echo", bridge::CommandKind::Direct, echo}};

// Notes each window call by name, in the order made, so a test can compare the whole list and
// catch an extra call as well as a missing one.
struct RecordingControls : WindowControls {
    std::vector<std::string> calls;
    void minimize() override { calls.push_back("minimize"); }
    void toggle_maximize() override { calls.push_back("toggle_maximize"); }
    void close() override { calls.push_back("close"); }
    void start_drag() override { calls.push_back("start_drag"); }
    void quit() override { calls.push_back("quit"); }
};

class BridgeHostTest : public ::testing::Test {
protected:
    // Members are initialised in the order written: the event sink has to exist before the
    // dispatcher's context is built from it.
    testing::RecordingEventSink events;
    bridge::Dispatcher dispatcher{bridge::Context{events}, kTable};
    RecordingControls controls;
    std::vector<std::string> opened;
    std::vector<std::string> log;  // desktop actions and window calls, in order
    // What the fake desktop answers. Both start as success; a test that wants a failure assigns
    // one before it sends its message.
    platform::OsResult<void> open_result{};
    platform::OsResult<void> restart_result{};

    // The actions hold `this` and read the results when called, so a result changed after the host
    // was built still takes effect. The URL is recorded even if the answer is a failure.
    DesktopActions fake_desktop() {
        return {[this](std::string_view url) -> platform::OsResult<void> {
                    opened.emplace_back(url);
                    return open_result;
                },
                [this]() -> platform::OsResult<void> {
                    log.push_back("start_new_instance");
                    return restart_result;
                }};
    }

    // The one reply, parsed; fails the test if the host answers twice or never.
    Json send(BridgeHost& host, std::string_view message) {
        std::promise<std::string> promise;
        auto answer = promise.get_future();
        int replies = 0;
        // A second reply is counted but kept away from the promise, where setting a value twice
        // would throw. The count is then checked once the first reply has arrived.
        host.handle_message(message, [&](std::string reply) {
            if (++replies == 1) promise.set_value(std::move(reply));
        });
        // The reply may come from another thread, so the test waits, for up to ten seconds, before
        // this check reports a failure.
        EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const std::string text = answer.get();
        EXPECT_EQ(replies, 1) << text;
        return Json::parse(text);
    }
    // Uses a new host with a window for each message. The host lives until the reply has been
    // received; tests that need no window, or several messages to one host, build their own.
    Json send(std::string_view message) {
        BridgeHost host(dispatcher, &controls, fake_desktop());
        return send(host, message);
    }
    Json open_url(const std::string& url) {
        // Building the message with Json escapes quotes and control characters, so a line break in
        // the URL reaches the host as part of the value and does not spoil the message itself.
        return send(Json{{"id", 9}, {"cmd", "open_url"}, {"args", {{"url", url}}}}.dump());
    }
};

// The two reply shapes of the bridge. A success carries "value" even when it is null, and a
// rejection carries "error" in its place.
Json resolved(Json id, Json value) { return Json{{"id", id}, {"ok", true}, {"value", value}}; }
Json rejected(Json id, std::string error) { return Json{{"id", id}, {"ok", false}, {"error", error}}; }

TEST_F(BridgeHostTest, WindowOperationsReachTheWindowAndResolveNull) {
    const std::pair<const char*, const char*> cases[] = {
        {"window_minimize", "minimize"},
        {"window_toggle_maximize", "toggle_maximize"},
        {"window_close", "close"},
        {"window_start_drag", "start_drag"},
    };
    for (const auto& [op, call] : cases) {
        // The recorder is shared by the rows, so it is emptied to make the check below see this
        // operation's call alone.
        controls.calls.clear();
        EXPECT_EQ(send(R"({"id": 4, "cmd": ")" + std::string(op) + R"(", "args": {}})"), resolved(4, nullptr)) << op;
        EXPECT_EQ(controls.calls, std::vector<std::string>{call}) << op;
    }
}

TEST_F(BridgeHostTest, WithoutAWindowTheWindowOperationsDoNothingAndRestartIsRefused) {
    // A null window is a valid way to build the host. Window operations then still resolve, so the
    // page need not treat them as errors, while a restart is refused before the desktop action is
    // tried.
    BridgeHost host(dispatcher, nullptr, fake_desktop());
    for (const char* op : {"window_minimize", "window_toggle_maximize", "window_close", "window_start_drag"}) {
        EXPECT_EQ(send(host, R"({"id": 1, "cmd": ")" + std::string(op) + R"(", "args": {}})"), resolved(1, nullptr));
    }
    EXPECT_EQ(send(host, R"({"id": 2, "cmd": "app_restart", "args": {}})"), rejected(2, "Restarting is not available here."));
    EXPECT_TRUE(log.empty()) << "no new instance without a window to quit";
}

TEST_F(BridgeHostTest, RestartStartsTheNewInstanceBeforeQuitting) {
    BridgeHost host(dispatcher, &controls, fake_desktop());
    EXPECT_EQ(send(host, R"({"id": 3, "cmd": "app_restart", "args": {}})"), resolved(3, nullptr));
    EXPECT_EQ(log, std::vector<std::string>{"start_new_instance"});
    EXPECT_EQ(controls.calls, std::vector<std::string>{"quit"});

    // The recorder still holds the quit from the successful restart, which would hide whether the
    // failed one quits too.
    controls.calls.clear();
    restart_result = fail(platform::os_error(5));
    const Json refused = send(host, R"({"id": 4, "cmd": "app_restart", "args": {}})");
    // The expected text takes the system's own wording for error 5, so the test does not depend on
    // platform or language.
    EXPECT_EQ(refused, rejected(4, "Korvane could not be restarted: " + platform::system_error_text(5)));
    EXPECT_TRUE(controls.calls.empty()) << "a failed restart keeps this instance running";
}

TEST_F(BridgeHostTest, QuitEndsThisInstanceAndStartsNoOther) {
    BridgeHost host(dispatcher, &controls, fake_desktop());
    EXPECT_EQ(send(host, R"({"id": 5, "cmd": "app_quit", "args": {}})"), resolved(5, nullptr));
    EXPECT_EQ(controls.calls, std::vector<std::string>{"quit"});
    EXPECT_TRUE(log.empty()) << "the installer starts the new version, not this one";

    // Without a window there is nothing to quit, and unlike the window operations this is reported
    // as an error.
    BridgeHost windowless(dispatcher, nullptr, fake_desktop());
    EXPECT_EQ(send(windowless, R"({"id": 6, "cmd": "app_quit", "args": {}})"), rejected(6, "Quitting is not available here."));
}

TEST_F(BridgeHostTest, OpenUrlHandsOnlyWebMailAndPhoneAddressesToTheDesktop) {
    // Each row gives the address sent and the address the desktop must receive. The scheme is
    // matched in any letter case and passed on unchanged. The escape %41 is neither decoded nor
    // escaped again, while the two UTF-8 bytes of "é" become %C3%A9.
    const std::pair<std::string, std::string> accepted[] = {
        {"https://korvane.example/help", "https://korvane.example/help"},
        {"http://127.0.0.1:8790/", "http://127.0.0.1:8790/"},
        {"HTTPS://Example.com/A?b=c#d", "HTTPS://Example.com/A?b=c#d"},
        {"mailto:support@korvane.example?subject=Hi", "mailto:support@korvane.example?subject=Hi"},
        {"tel:+441234567890", "tel:+441234567890"},
        // Characters a URL may not hold are escaped, so they can never end the address early
        // on the handler's command line.
        {"https://x.example/a b\"c<d>|{}", "https://x.example/a%20b%22c%3Cd%3E%7C%7B%7D"},
        {"https://x.example/caf\xC3\xA9", "https://x.example/caf%C3%A9"},
        {"https://x.example/%41", "https://x.example/%41"},
    };
    for (const auto& [url, handed_on] : accepted) {
        opened.clear();
        EXPECT_EQ(open_url(url), resolved(9, nullptr)) << url;
        EXPECT_EQ(opened, std::vector<std::string>{handed_on}) << url;
    }

    // The expected text also fixes the order of the checks: "java\tscript:" is refused for its
    // control character, not for its scheme, so control characters are looked for first. Leading
    // spaces are not trimmed, DEL counts as a control character, and web addresses need "//"
    // followed by a host. The length 19 keeps the NUL at the end of its address.
    const std::pair<std::string, std::string_view> refused[] = {
        {"javascript:alert(1)", kUrlSchemeRefused},
        {"JavaScript:alert(1)", kUrlSchemeRefused},
        {"file:///etc/passwd", kUrlSchemeRefused},
        {"data:text/html,hi", kUrlSchemeRefused},
        {"ftp://x.example/", kUrlSchemeRefused},
        {"korvane://app/index.html", kUrlSchemeRefused},
        {"//x.example/", kUrlSchemeRefused},
        {" https://x.example/", kUrlSchemeRefused},
        {"ht tp://x.example/", kUrlSchemeRefused},
        {"https", kUrlSchemeRefused},
        {"", kUrlSchemeRefused},
        {"https://x.example/\n--flag", kUrlControlCharacters},
        {"java\tscript:alert(1)", kUrlControlCharacters},
        {std::string("https://x.example/\0", 19), kUrlControlCharacters},
        {"https://x.example/\x7f", kUrlControlCharacters},
        {"https:x.example", kUrlNoHost},
        {"https://", kUrlNoHost},
        {"http:///etc/passwd", kUrlNoHost},
    };
    for (const auto& [url, text] : refused) {
        opened.clear();
        EXPECT_EQ(open_url(url), rejected(9, std::string(text))) << url;
        // An error reply is not enough: the desktop must not have been called either.
        EXPECT_TRUE(opened.empty()) << url;
    }
}

TEST_F(BridgeHostTest, OpenUrlReportsBadArgumentsAndAFailingHandler) {
    // A missing address and one of the wrong type share the same text, and the number 7 is not
    // turned into a string.
    EXPECT_EQ(send(R"({"id": 1, "cmd": "open_url", "args": {}})"),
              rejected(1, "invalid args `url` for command `open_url`: a string is required"));
    EXPECT_EQ(send(R"({"id": 2, "cmd": "open_url", "args": {"url": 7}})"),
              rejected(2, "invalid args `url` for command `open_url`: a string is required"));
    // The address is acceptable here, so the rejection can come only from the desktop action's own
    // result.
    open_result = fail(platform::os_error(2));
    EXPECT_EQ(open_url("https://x.example/"),
              rejected(9, "The address could not be opened: " + platform::system_error_text(2)));
}

TEST_F(BridgeHostTest, WebsiteUrlAnswersTheConfiguredAddressWithoutAWindow) {
    // The fourth argument replaces the configured address. The second message leaves out "args",
    // which is read as no arguments.
    BridgeHost given(dispatcher, nullptr, fake_desktop(), "https://korvane.example/");
    EXPECT_EQ(send(given, R"({"id": 5, "cmd": "website_url", "args": {}})"), resolved(5, "https://korvane.example/"));
    EXPECT_EQ(send(given, R"({"id": 6, "cmd": "website_url"})"), resolved(6, "https://korvane.example/"));

    const std::string configured = app::load_settings().website_url;
    // An empty setting would let the comparison below pass without showing that the setting was
    // read.
    ASSERT_FALSE(configured.empty());
    EXPECT_EQ(send(R"({"id": 7, "cmd": "website_url", "args": {}})"), resolved(7, configured))
        << "by default the address is the build's setting";
}

TEST_F(BridgeHostTest, CommandsGoToTheDispatcherWithTheirId) {
    EXPECT_EQ(send(R"({"id": 12, "cmd": "echo", "args": {"a": [1, "b"]}})"), resolved(12, Json{{"a", {1, "b"}}}));
    // The id is handed back as it came, and negative whole numbers are allowed.
    EXPECT_EQ(send(R"({"id": -1, "cmd": "echo", "args": {}})"), resolved(-1, Json::object()));
    EXPECT_EQ(send(R"({"id": 13, "cmd": "echo"})"), resolved(13, Json::object())) << "no args is no arguments";
    EXPECT_EQ(send(R"({"id": 14, "cmd": "update_check", "args": {}})"),
              rejected(14, "command update_check not found"));
}

// A shell operation is answered before the command table, so a command of the same name would
// never be reached.
TEST(ShellOperationsTable, NamesAreUniqueAndShadowNoCommand) {
    std::set<std::string_view> names;
    for (const ShellOperation& operation : shell_operations()) {
        // insert reports false in `second` when the name is already in the set, which reveals a
        // duplicate row.
        EXPECT_TRUE(names.insert(operation.name).second) << operation.name << " has two rows";
        // The lookup uses the program's real command table, not this test's kTable, so a new
        // command that clashes with a shell operation fails here.
        EXPECT_EQ(bridge::find_command(bridge::command_table(), operation.name), nullptr) << operation.name;
    }
}

TEST_F(BridgeHostTest, UnreadableMessagesGetOneErrorReply) {
    // Each row pairs a message with the id its reply must carry. An id that is a whole number is
    // returned even if the rest is wrong, so the page can match the error to its request. Where
    // the message is not a JSON object, or the id is missing, text or a fraction, the reply's id
    // is null.
    const std::pair<std::string, Json> cases[] = {
        {"", nullptr},
        {"{\"id\": 1,", nullptr},
        {"[1, 2]", nullptr},
        {"\"echo\"", nullptr},
        {R"({"cmd": "echo", "args": {}})", nullptr},
        {R"({"id": "7", "cmd": "echo", "args": {}})", nullptr},
        {R"({"id": 1.5, "cmd": "echo", "args": {}})", nullptr},
        {R"({"id": 8, "args": {}})", 8},
        {R"({"id": 9, "cmd": 3, "args": {}})", 9},
        {R"({"id": 10, "cmd": "echo", "args": [1]})", 10},
        {R"({"id": 11, "cmd": "echo", "args": "x"})", 11},
    };
    for (const auto& [message, id] : cases) {
        const Json reply = send(message);
        EXPECT_EQ(reply["id"], id) << message;
        EXPECT_EQ(reply["ok"], false) << message;
        // The text after this prefix is left open, so the host may explain the fault in its own
        // words.
        EXPECT_TRUE(reply["error"].is_string() && reply["error"].get<std::string>().starts_with("Malformed bridge message"))
            << message;
    }
    EXPECT_TRUE(controls.calls.empty());
}

}  // namespace
}  // namespace korvane::shell
