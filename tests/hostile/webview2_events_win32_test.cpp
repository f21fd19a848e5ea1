// The WebView2 window's message, navigation and new-window handling, piece by piece with
// stand-in event arguments (the WebView2 runtime does not run under Wine): only the page's own
// origin reaches the core, hostile messages get one error each, and the view never leaves the
// page's origin.
#ifdef KORVANE_HAS_WEBVIEW2

#include "shell/webview2/web_view_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <optional>
#include <sstream>

#include "tests/support/service_states.h"
#include "platform/registry.h"
#include "platform/win32/wide.h"
#include "shell/page_origin.h"
#include "tests/hostile/hostile_input.h"
#include "tests/support/recording_event_sink.h"

namespace korvane::shell::webview2 {
namespace {

using namespace std::chrono_literals;
using platform::win32::widen;

// Drives the window's event handlers with fake COM arguments and checks the result from two sides:
// what a handler wrote into its argument, and what came back through the bridge. A message goes
// from deliver through receive_web_message and a BridgeHost to a dispatcher, which holds either a
// one-command table that counts its calls or the program's own table, and the reply returns
// through a promise. The navigation and new-window tests need no bridge, since the decision is
// read from public flags on the fakes. The last test parses the page's response headers and holds
// the policy to a short allow-list. All of it is compiled only where KORVANE_HAS_WEBVIEW2 is
// defined.
LPWSTR co_string(const std::wstring& text) {
    // COM passes ownership of a returned string to the caller, who releases it with CoTaskMemFree,
    // so the copy must come from CoTaskMemAlloc and not from new. The size is in bytes and
    // includes the terminator: with a two-byte wchar_t, "null" takes (4 + 1) * 2 = 10 bytes.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = L'\0';
    return copy;
}

// Stand-ins for the runtime's event arguments: they hold what the page sent and note what the
// window did with them.
class FakeWebMessage final : public ICoreWebView2WebMessageReceivedEventArgs {
public:
    // A text of nullopt stands for a message posted as an object, and both message getters branch
    // on it. An empty string is still a string message.
    FakeWebMessage(std::wstring source, std::optional<std::wstring> text) : source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The fakes live on the test's stack, so the counts are constants and Release deletes nothing.
    // A handler that kept the pointer after returning would be left with a dangling one.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
        *value = co_string(source_);
        return S_OK;
    }
    // As the runtime does: a string message as a JSON string, control characters escaped.
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
        if (!text_) {
            *value = co_string(L"{}");
            return S_OK;
        }
        std::wstring json = L"\"";
        for (const wchar_t c : *text_) {
            if (c == L'"' || c == L'\\') {
                json += L'\\';
                json += c;
            } else if (c < 0x20) {
                wchar_t escape[7];
                swprintf(escape, 7, L"\\u%04x", static_cast<unsigned>(c));
                json += escape;
            } else {
                json += c;
            }
        }
        *value = co_string(json + L"\"");
        return S_OK;
    }
    // As the runtime does for a message posted as an object rather than a string; the text is a
    // C string, so it ends at a NUL.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        *value = nullptr;
        if (!text_) return E_INVALIDARG;
        *value = co_string(*text_);
        return S_OK;
    }

private:
    std::wstring source_;
    std::optional<std::wstring> text_;
};

// Holds one navigation's address and records the verdict in cancel; the other getters give fixed
// answers, so a verdict can depend on nothing but the address.
class FakeNavigation final : public ICoreWebView2NavigationStartingEventArgs {
public:
    explicit FakeNavigation(std::optional<std::wstring> uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = nullptr;
        // Without an address the getter fails and leaves a null pointer, which lets a test see
        // what the window decides when it cannot read where the view is going.
        if (!uri_) return E_FAIL;
        *uri = co_string(*uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
        *value = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
        *headers = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
        *value = cancel ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        cancel = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        *id = 1;
        return S_OK;
    }

    // Starts as false, as a navigation goes ahead unless a handler cancels it. An expected false
    // therefore also holds when the handler never calls put_Cancel.
    bool cancel = false;

private:
    std::optional<std::wstring> uri_;
};

// Records the two ways a handler can answer a request for a window: marking it handled, or
// supplying a window of its own.
class FakeNewWindow final : public ICoreWebView2NewWindowRequestedEventArgs {
public:
    explicit FakeNewWindow(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_string(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
        new_window_given = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override {
        *window = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
        *value = handled ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        *deferral = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** features) override {
        *features = nullptr;
        return E_NOTIMPL;
    }

    bool handled = false;
    // Kept apart from handled because the two together mean something else: handled without a
    // window opens nothing, while handled with one would let the address load there.
    bool new_window_given = false;

private:
    std::wstring uri_;
};

// A command of our own, to see what reaches the dispatcher without touching the machine.
std::atomic<int> dispatched{0};
// Counts when the dispatcher prepares the command, before the returned function runs, so a call
// shows even if its reply is lost. The arguments are captured by copy because that function runs
// after this one has returned and its reference may be gone.
Result<bridge::PreparedCommand, std::string> note(const Json& args, bridge::Context&) {
    ++dispatched;
    return bridge::PreparedCommand{[args] { return Reply(args); }, [](const std::string& r) { return Reply(fail(r)); }};
}
constexpr bridge::CommandSpec kNoteTable[] = {{"note", bridge::CommandKind::Direct, note}};

// Each test builds its own dispatcher and host from the fixture's members, so that it can choose
// the command table.
class WebView2EventsTest : public ::testing::Test {
protected:
    // What the window does with one message from `source`: the reply text, or nullopt when the
    // message is dropped unanswered.
    std::optional<std::string> deliver(BridgeHost& host, const std::wstring& source, std::optional<std::wstring> text) {
        FakeWebMessage message(source, std::move(text));
        // Shared, so that the callback keeps the promise alive however long the host holds on to
        // it. A promise takes one value only: a second reply to the same message would throw
        // instead of passing unnoticed.
        auto promise = std::make_shared<std::promise<std::string>>();
        auto answer = promise->get_future();
        const bool taken = receive_web_message(&message, host, [promise](std::string reply) { promise->set_value(std::move(reply)); });
        // Nobody will set the promise for a dropped message, so waiting on the future here would
        // never end.
        if (!taken) return std::nullopt;
        EXPECT_EQ(answer.wait_for(20s), std::future_status::ready);
        return answer.get();
    }

    // Must stay declared before services, which is constructed from it; members are initialised in
    // the order of their declaration.
    testing::RecordingEventSink events;
    testing::ServiceStatesForTests services{events};
};

TEST_F(WebView2EventsTest, OnlyMessagesFromThePagesOwnOriginReachTheCore) {
    bridge::Dispatcher dispatcher(bridge::Context{events}, kNoteTable);
    BridgeHost host(dispatcher, nullptr);
    const std::wstring message = LR"({"id": 3, "cmd": "note", "args": {"n": 1}})";
    // The same origin in three spellings: with the root path, with path, query and fragment, and
    // with nothing after the host.
    for (const wchar_t* source : {L"https://korvane.invalid/", L"https://korvane.invalid/index.html?x=1#top",
                                  L"https://korvane.invalid"}) {
        const auto reply = deliver(host, source, message);
        ASSERT_TRUE(reply) << platform::win32::narrow(source);
        EXPECT_EQ(Json::parse(*reply), Json::parse(R"({"id": 3, "ok": true, "value": {"n": 1}})"));
    }
    // Checks that each of the three messages ran the command once, and sets the counter back to
    // zero so that the refused sources below are counted by themselves.
    ASSERT_EQ(dispatched.exchange(0), 3);

    for (const wchar_t* source :
         {L"https://korvane.invalid.evil.com/", L"https://korvane.invalidx/", L"https://korvane.invalid:8443/",
          L"https://user@korvane.invalid/", L"https://evil.example@korvane.invalid/", L"http://korvane.invalid/",
          L"https://evil.example/", L"https://evil.example/https://korvane.invalid/", L"korvane://app/",
          L"about:blank", L"data:text/html,<script>1</script>", L"null", L"", L"file:///C:/page.html"}) {
        EXPECT_EQ(deliver(host, source, message), std::nullopt) << platform::win32::narrow(source);
    }
    // A message posted as an object, not text, is not the bridge's.
    EXPECT_EQ(deliver(host, L"https://korvane.invalid/", std::nullopt), std::nullopt);
    // A second view of the same refusals: the counter would reveal a message that ran its command
    // although receive_web_message reported it as not taken.
    EXPECT_EQ(dispatched.load(), 0) << "nothing but the page's own text reached the dispatcher";
}

TEST_F(WebView2EventsTest, HostileMessagesGetOneErrorEachAndTheCoreKeepsAnswering) {
    bridge::Dispatcher dispatcher(bridge::Context{events, services.states});  // the program's own table
    BridgeHost host(dispatcher, nullptr);
    const std::wstring page = L"https://korvane.invalid/";
    // An ASSERT leaves only this lambda, so the loops below carry on with the next message after a
    // failure. Parsing without exceptions turns a reply that is not JSON into a discarded value,
    // which fails the is_object check with its text shown.
    const auto expect_error = [](const std::optional<std::string>& reply, const Json& id, const std::string& start) {
        ASSERT_TRUE(reply);
        const Json parsed = Json::parse(*reply, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << reply->substr(0, 300);
        EXPECT_EQ(parsed["id"], id);
        EXPECT_EQ(parsed["ok"], false);
        ASSERT_TRUE(parsed["error"].is_string());
        EXPECT_TRUE(parsed["error"].get<std::string>().starts_with(start)) << parsed["error"].get<std::string>().substr(0, 300);
    };
    // Sends a harmless command after a refusal, so that a bridge left stuck or broken is noticed
    // at the message that caused it.
    const auto still_answers = [&] {
        const auto reply = deliver(host, page, LR"({"id": 1000, "cmd": "get_applied_tweaks"})");
        ASSERT_TRUE(reply);
        EXPECT_EQ(Json::parse(*reply)["ok"], true) << *reply;
    };

    for (const testing::hostile::HostileMessage& message : testing::hostile::hostile_messages()) {
        SCOPED_TRACE(message.name);
        // Web messages are UTF-16 text: bytes that are not UTF-8 cannot be sent as one.
        const bool utf8 = platform::utf16_to_utf8(platform::utf8_to_utf16(message.text)) == message.text;
        if (!utf8) continue;
        expect_error(deliver(host, page, widen(message.text)), message.id, message.error_start);
        still_answers();
    }
    const auto huge = testing::hostile::huge_message();
    expect_error(deliver(host, page, widen(huge.text)), huge.id, huge.error_start);

    // What UTF-16 can carry that UTF-8 cannot: a lone surrogate, outside and inside a string.
    expect_error(deliver(host, page, std::wstring(L"{\"id\": 1, \xD800\"cmd\": \"is_elevated\"}")), nullptr,
                 "Malformed bridge message: not JSON.");
    // Inside a string the surrogate spoils only the command name: the object still parses and the
    // error carries id 2. In the message before, it stands between the members, so no id can be
    // read and the reply has null.
    expect_error(deliver(host, page, std::wstring(L"{\"id\": 2, \"cmd\": \"is_elevated\xDC00\"}")), 2, "command is_elevated");

    // Every case gets its own id, counted from 1, so an error that belongs to an earlier request
    // cannot pass for the answer to this one.
    int id = 0;
    for (const auto& wrong : testing::hostile::wrong_arguments()) {
        SCOPED_TRACE(wrong.command + " " + wrong.where);
        ++id;
        expect_error(deliver(host, page, widen(Json{{"id", id}, {"cmd", wrong.command}, {"args", wrong.args}}.dump())), id,
                     wrong.error_start);
    }
    still_answers();
    // Opening the key must fail, so it must not exist beforehand either: a key left behind by
    // something else would fail the test too.
    EXPECT_FALSE(platform::registry::Key::open(platform::registry::Hive::CurrentUser,
                                               std::string(testing::hostile::kTouchedKey), platform::registry::Access::Read))
        << "a refused message wrote to the registry";
    // The sink serves the whole test, so this also covers the harmless commands sent in between.
    EXPECT_TRUE(events.events().empty());
}

// Pairs each address with whether it must be cancelled. An address that cannot be read counts as
// foreign, so a failing getter stops the navigation instead of letting it through.
TEST_F(WebView2EventsTest, TheViewNeverLeavesThePagesOrigin) {
    const std::pair<std::optional<std::wstring>, bool> navigations[] = {
        {L"https://korvane.invalid/", false},
        {L"https://korvane.invalid/index.html#/optimiser", false},
        {L"https://korvane.invalid", false},
        {L"https://korvane.invalid.evil.com/", true},
        {L"https://korvane.invalid:444/", true},
        {L"https://evil.example/", true},
        {L"http://korvane.invalid/", true},
        {L"https://user@korvane.invalid/", true},
        {L"javascript:alert(1)", true},
        {L"data:text/html,hi", true},
        {L"file:///C:/Windows/win.ini", true},
        {L"about:blank", true},
        {L"", true},
        {std::nullopt, true},  // the address cannot be read
    };
    for (const auto& [uri, cancelled] : navigations) {
        // A new argument for each row, because a cancel left over from the row before would hide a
        // handler that does nothing.
        FakeNavigation navigation(uri);
        decide_navigation(&navigation);
        EXPECT_EQ(navigation.cancel, cancelled) << (uri ? platform::win32::narrow(*uri) : "(unreadable)");
    }

    // The page's own address is in the list on purpose: new windows are refused whatever they
    // would show.
    for (const wchar_t* uri : {L"https://evil.example/", L"https://korvane.invalid/", L"about:blank"}) {
        FakeNewWindow request(uri);
        refuse_new_window(&request);
        EXPECT_TRUE(request.handled) << platform::win32::narrow(uri);
        EXPECT_FALSE(request.new_window_given);
    }
}

TEST_F(WebView2EventsTest, ThePageIsServedWithAPolicyThatAllowsScriptOnlyFromItsOwnFiles) {
    const std::string headers = platform::win32::narrow(page_response_headers("text/html; charset=utf-8"));
    std::map<std::string, std::string> fields;
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);) {
        // getline splits at the line feed only, so the carriage return of each CRLF is still at
        // the end of the line and would become part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        // The map would keep just the last of two equal names, so a repeated header has to be
        // caught before it is stored.
        EXPECT_FALSE(fields.contains(line.substr(0, colon))) << "twice: " << line;
        fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    EXPECT_EQ(fields["Content-Type"], "text/html; charset=utf-8");
    EXPECT_EQ(fields["X-Content-Type-Options"], "nosniff");
    const std::string policy = fields["Content-Security-Policy"];
    std::map<std::string, std::vector<std::string>> directives;
    std::istringstream parts(policy);
    for (std::string part; std::getline(parts, part, ';');) {
        std::istringstream words(part);
        std::string name;
        words >> name;
        // Reading by words drops the space after each semicolon: "; img-src 'self' data:" gives
        // the name img-src and two sources. A directive without sources gets no entry in the map.
        for (std::string source; words >> source;) directives[name].push_back(source);
    }
    EXPECT_EQ(directives["script-src"], std::vector<std::string>{"'self'"}) << policy;
    EXPECT_EQ(directives["default-src"], std::vector<std::string>{"'self'"}) << policy;
    EXPECT_EQ(directives["connect-src"], std::vector<std::string>{"'none'"}) << "the bridge is no fetch: " << policy;
    // An allow-list over every directive, including those not named above. The two exceptions are
    // tied to their directive, so data: passes for img-src but fails for script-src.
    for (const auto& [name, sources] : directives) {
        for (const std::string& source : sources) {
            EXPECT_TRUE(source == "'self'" || source == "'none'" || (name == "style-src" && source == "'unsafe-inline'") ||
                        (name == "img-src" && source == "data:"))
                << name << " allows " << source;
        }
    }
}

}  // namespace
}  // namespace korvane::shell::webview2

#endif  // KORVANE_HAS_WEBVIEW2
