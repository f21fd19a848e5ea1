// Hostile input over the bridge, through the dispatcher, the shells' message handler and serve
// mode's POST /ipc, on a fresh simulated machine: every message gets one clear error reply, the
// core keeps answering, and nothing on the machine changes.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <memory>
#include <sstream>

#include "app/catalogue_start.h"
#include "tests/support/service_states.h"
#include "shell/bridge_host.h"
#include "shell/serve/serve_server.h"
#include "shell/url_check.h"
#include "tests/hostile/hostile_input.h"
#include "tests/support/catalogue_signing.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/loopback_service.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/registry_sandbox.h"
#include "tweaks/catalogue_in_use.h"

namespace korvane::testing::hostile {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using namespace std::chrono_literals;

// Every key and value of the machine's registry, and every file under its root but the registry
// database itself: what "nothing changed" is checked against.
using MachineState = std::map<std::string, std::string>;

// Adds one key, its values and, by recursion, everything below it. The key itself gets an entry
// with empty content, so creating or deleting a key without values still shows up as a difference.
void add_key(reg::Hive hive, const std::string& path, MachineState& state) {
    auto key = reg::Key::open(hive, path, reg::Access::Read);
    // A key that cannot be opened is left out of the snapshot, and so is everything below it.
    if (!key) return;
    const std::string name = std::string(reg::hive_full_name(hive)) + "\\" + path;
    state["key " + name] = "";
    if (auto values = key->values()) {
        for (const auto& value : *values) {
            // The type number goes in front of the raw bytes, so rewriting the same data under
            // another type counts as a change.
            state["value " + name + " | " + value.name] =
                std::to_string(value.value.type) + ":" + std::string(value.value.data.begin(), value.value.data.end());
        }
    }
    if (auto subkeys = key->subkey_names()) {
        // At the hive's root the path is empty and the subkey's name stands alone; joining them
        // there would give a path that begins with a backslash.
        for (const std::string& subkey : *subkeys) add_key(hive, path.empty() ? subkey : path + "\\" + subkey, state);
    }
}

// The map sorts its entries, so two snapshots are equal whenever their contents are, whatever
// order the registry or the file system lists things in.
MachineState machine_state(const fs::path& root) {
    MachineState state;
    for (reg::Hive hive : {reg::Hive::ClassesRoot, reg::Hive::CurrentUser, reg::Hive::LocalMachine, reg::Hive::Users}) {
        add_key(hive, "", state);
    }
    std::error_code error;
    // increment(error) reports a failure through `error` instead of throwing, and the loop
    // condition then ends the walk.
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The prefix also covers the journal files that SQLite keeps beside a database. Their
        // bytes may differ while the registry's contents are the same, and those contents are
        // already recorded above.
        if (name.starts_with("registry.sqlite3")) continue;
        std::string content;
        // Folders and other entries that are not regular files keep empty content, so a newly
        // created folder is still noticed.
        if (it->is_regular_file()) {
            std::stringstream bytes;
            bytes << std::ifstream(it->path(), std::ios::binary).rdbuf();
            content = bytes.str();
        }
        state["file " + fs::relative(it->path(), root).string()] = content;
    }
    return state;
}

// The server is started with this token and post_ipc sends the same one, so the requests get as
// far as the message handling under test.
const std::string kToken(64, 'h');

class HostileBridgeTest : public RegistrySandbox {
protected:
    void SetUp() override {
        // The sandbox has to stand before the catalogue starts and the first command is sent,
        // because both are meant to work on the simulated machine.
        RegistrySandbox::SetUp();
        ASSERT_EQ(app::start_catalogue(), std::nullopt);
        powershell = std::make_unique<FakePowerShell>();
        // Touch the machine once so that its first use (seeding, folders) is not taken for a change.
        ASSERT_EQ(send_and_parse(R"({"id": 0, "cmd": "get_applied_tweaks"})")["ok"], true);
        before = machine_state(sim_root());
        ASSERT_FALSE(before.empty());
    }
    void TearDown() override {
        // The server's thread works on this fixture's host, so it has to finish before the machine
        // beneath it is taken down.
        stop_serving();
        powershell.reset();
        RegistrySandbox::TearDown();
    }

    // One message through the shells' message handler: its one reply text.
    std::string send(const std::string& text) {
        // The promise and the counter are shared with the callback, because a late reply may
        // arrive after send has given up and returned.
        auto promise = std::make_shared<std::promise<std::string>>();
        auto answer = promise->get_future();
        auto replies = std::make_shared<std::atomic<int>>(0);
        host.handle_message(text, [promise, replies](std::string reply) {
            // Only the first reply is stored, since setting a promise twice throws. Further
            // replies are merely counted, and the check below reports them.
            if (++*replies == 1) promise->set_value(std::move(reply));
        });
        // This text is not JSON, so a missing reply also fails in expect_error, at its check for
        // an object.
        if (answer.wait_for(20s) != std::future_status::ready) return "no reply";
        // Leaves a moment for a wrongly sent second reply to reach the counter before it is read.
        std::this_thread::sleep_for(1ms);
        EXPECT_EQ(replies->load(), 1);
        return answer.get();
    }
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing.
    Json send_and_parse(const std::string& text) { return Json::parse(send(text), nullptr, false); }

    // The same message as serve mode's page sends it: the HTTP status and body.
    void start_serving() {
        server = std::make_unique<shell::serve::ServeServer>(host, shell::serve::ServeOptions{.token = kToken});
        auto bound = server->bind();
        ASSERT_TRUE(bound) << bound.error();
        port = *bound;
        // run() occupies its own thread until stop() is called. The future lets stop_serving see
        // when it has returned.
        running = std::async(std::launch::async, [this] { server->run(); });
    }
    void stop_serving() {
        // TearDown calls this after every test, including those that never started a server.
        if (!server) return;
        server->stop();
        // run() uses the server object, so it should have returned before the reset below destroys
        // it.
        EXPECT_EQ(running.wait_for(20s), std::future_status::ready);
        server.reset();
    }
    std::pair<int, std::string> post_ipc(const std::string& body) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        client.set_write_timeout(60, 0);
        auto result = client.Post("/ipc", {{"X-Korvane-Token", kToken}}, body, "application/json");
        // No HTTP status is -1, so a broken connection fails the callers' status checks, and the
        // transport's error text stands in for the body.
        if (!result) return {-1, httplib::to_string(result.error())};
        return {result->status, result->body};
    }

    // The reply is one error with this id, beginning as expected and no longer than a sentence
    // or two beyond it (nothing of a huge message is echoed back).
    static void expect_error(const std::string& reply_text, const Json& id, const std::string& error_start) {
        const Json reply = Json::parse(reply_text, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << reply_text.substr(0, 300);
        // Exactly `id`, `ok` and `error`: a refusal must not carry a value or further fields.
        EXPECT_EQ(reply.size(), 3u) << reply_text.substr(0, 300);
        EXPECT_EQ(reply["id"], id);
        EXPECT_EQ(reply["ok"], false);
        ASSERT_TRUE(reply["error"].is_string()) << reply_text.substr(0, 300);
        const std::string error = reply["error"];
        EXPECT_TRUE(error.starts_with(error_start)) << error.substr(0, 300) << "\nexpected: " << error_start;
        // An error_start of 60 characters allows fewer than 460 in all, so echoing a long message
        // back would fail here.
        EXPECT_LT(error.size(), error_start.size() + 400) << error.substr(0, 300);
    }

    // The core still answers a plain command, and the machine is as it was.
    void expect_unchanged(const std::string& after_what) {
        SCOPED_TRACE(after_what);
        const Json answer = send_and_parse(R"({"id": 1000, "cmd": "get_applied_tweaks", "args": {}})");
        // The empty array says that no tweak is recorded as applied, and the matching id shows
        // that this is the answer to this very message.
        EXPECT_EQ(answer, (Json{{"id", 1000}, {"ok", true}, {"value", Json::array()}}));
        EXPECT_EQ(machine_state(sim_root()), before);
        EXPECT_FALSE(key_exists(reg::Hive::CurrentUser, std::string(kTouchedKey)));
        EXPECT_TRUE(powershell->runs().empty()) << "a script ran";
        // The streamed text is evaluated only when the check fails, and then there is at least one
        // event for front() to return.
        EXPECT_TRUE(events.events().empty()) << events.events().front().dump();
        EXPECT_TRUE(opened.empty());
    }

    std::unique_ptr<FakePowerShell> powershell;
    RecordingEventSink events;
    // The members from here to `host` are each built on earlier ones: services on events, the
    // dispatcher on both, the host on the dispatcher. Destruction runs the other way, so their
    // order must be kept.
    testing::ServiceStatesForTests services{events};
    bridge::Dispatcher dispatcher{bridge::Context{events, services.states}};
    std::vector<std::string> opened;
    shell::BridgeHost host{dispatcher, nullptr,
                           shell::DesktopActions{[this](std::string_view url) -> platform::OsResult<void> {
                                                     // Records the address instead of opening it, so
                                                     // expect_unchanged can tell whether a refused
                                                     // message still got through to the desktop.
                                                     opened.emplace_back(url);
                                                     return {};
                                                 },
                                                 []() -> platform::OsResult<void> { return {}; }},
                           "https://korvane.example/"};
    MachineState before;
    std::unique_ptr<shell::serve::ServeServer> server;
    std::future<void> running;
    int port = 0;
};

TEST_F(HostileBridgeTest, TheWalkCoversEveryCommandAndStartsFromArgumentsEachAccepts) {
    std::set<std::string> listed(commands_without_arguments().begin(), commands_without_arguments().end());
    bridge::Context context{events, services.states};
    for (const CommandArguments& command : commands_with_arguments()) {
        listed.insert(command.command);
        const bridge::CommandSpec* spec = bridge::find_command(bridge::command_table(), command.command);
        ASSERT_NE(spec, nullptr) << command.command;
        auto prepared = spec->prepare(command.args, context);  // read only, never run
        // The unaltered arguments have to be accepted. Otherwise a refusal in the other tests
        // could come from a bad starting point and not from the one wrong argument.
        EXPECT_TRUE(prepared) << command.command << ": " << prepared.error();
    }
    std::set<std::string> table;
    for (const bridge::CommandSpec& spec : bridge::command_table()) table.insert(std::string(spec.name));
    EXPECT_EQ(listed, table) << "a command was added or removed: list it in hostile_input.h";
    // The other tests loop over this list and would pass without checking anything if it came out
    // empty or nearly so.
    EXPECT_GT(wrong_arguments().size(), 200u);
}

TEST_F(HostileBridgeTest, TheDispatcherRefusesWrongArgumentsAndUnknownNames) {
    const auto dispatch = [&](const std::string& command, const Json& args) {
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        dispatcher.dispatch(command, args, [promise](Reply reply) { promise->set_value(std::move(reply)); });
        if (answer.wait_for(20s) != std::future_status::ready) return Reply(fail(std::string("no reply")));
        return answer.get();
    };
    for (const WrongArgument& wrong : wrong_arguments()) {
        const Reply reply = dispatch(wrong.command, wrong.args);
        // Stops at the first accepted command, because it may have run and changed the machine,
        // which would blur the results after it.
        ASSERT_FALSE(reply) << wrong.command << " " << wrong.where << " " << wrong.args.dump();
        EXPECT_TRUE(reply.error().starts_with(wrong.error_start)) << wrong.where << ": " << reply.error();
    }
    // The explicit length of 12 keeps the zero byte after the 11 characters of apply_tweak;
    // without it the string would end there and name a real command. The other two names show that
    // case counts and that an empty name is refused.
    for (const std::string& name : {std::string("apply_tweak\0", 12), std::string("APPLY_TWEAK"), std::string()}) {
        const Reply reply = dispatch(name, Json{{"tweakId", "hostile"}, {"tweakDef", tweak_def()}});
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), "command " + name + " not found");
    }
    expect_unchanged("the dispatcher's refusals");
}

TEST_F(HostileBridgeTest, TheMessageHandlerAnswersEveryHostileMessageWithOneError) {
    for (const HostileMessage& message : hostile_messages()) {
        SCOPED_TRACE(message.name);
        expect_error(send(message.text), message.id, message.error_start);
        expect_unchanged(message.name);
    }
    // The huge message is kept out of the shared list because the transports differ on it: this
    // handler answers with an ordinary error, while serve mode refuses the body with status 413.
    const HostileMessage huge = huge_message();
    expect_error(send(huge.text), huge.id, huge.error_start);
    expect_unchanged(huge.name);
}

TEST_F(HostileBridgeTest, TheMessageHandlerRefusesEveryWrongArgument) {
    std::string last_command;
    int id = 0;
    for (const WrongArgument& wrong : wrong_arguments()) {
        SCOPED_TRACE(wrong.command + " " + wrong.where + " = " + wrong.args.dump().substr(0, 200));
        ++id;
        expect_error(send(Json{{"id", id}, {"cmd", wrong.command}, {"args", wrong.args}}.dump()), id, wrong.error_start);
        // The full comparison runs when the command changes, not for each argument. With three
        // wrong arguments in a row for one command, it follows the first; the other two are
        // covered by the next comparison, at the latest the one after the loops.
        if (wrong.command != last_command) expect_unchanged(last_command = wrong.command);
    }
    // A number, null, a list and an object. The list holds a well-formed address and is still
    // refused, because the argument itself has to be a string.
    for (const Json& url : {Json(7), Json(nullptr), Json::array({"https://x.example/"}), Json{{"url", "x"}}}) {
        expect_error(send(Json{{"id", 1}, {"cmd", "open_url"}, {"args", {{"url", url}}}}.dump()), 1,
                     "invalid args `url` for command `open_url`: ");
    }
    expect_error(send(R"({"id": 2, "cmd": "open_url", "args": {"url": "https://x.example/\u0000"}})"), 2,
                 std::string(shell::kUrlControlCharacters));
    expect_unchanged("every wrong argument");
}

TEST_F(HostileBridgeTest, ServeModeAnswersHostileMessagesOverHttp) {
    start_serving();
    for (const HostileMessage& message : hostile_messages()) {
        SCOPED_TRACE(message.name);
        const auto [status, body] = post_ipc(message.text);
        // A refused command is still a successful HTTP exchange: the failure stands in the body,
        // in the same form the message handler gives.
        EXPECT_EQ(status, 200) << body.substr(0, 300);
        expect_error(body, message.id, message.error_start);
        expect_unchanged(message.name);
    }
    int id = 0;
    for (const WrongArgument& wrong : wrong_arguments()) {
        SCOPED_TRACE(wrong.command + " " + wrong.where);
        ++id;
        const auto [status, body] = post_ipc(Json{{"id", id}, {"cmd", wrong.command}, {"args", wrong.args}}.dump());
        EXPECT_EQ(status, 200);
        expect_error(body, id, wrong.error_start);
    }
    expect_unchanged("every wrong argument over HTTP");

    // Serve mode takes no message over its body limit (1 MiB): the server refuses it unread.
    const auto [status, body] = post_ipc(huge_message().text);
    EXPECT_EQ(status, 413) << body.substr(0, 300);
    expect_unchanged("a 50 MB body");
    // An ordinary command after the oversized body shows that the server still takes requests.
    const auto [after_status, after_body] = post_ipc(R"({"id": 5, "cmd": "is_elevated"})");
    EXPECT_EQ(after_status, 200);
    EXPECT_EQ(Json::parse(after_body, nullptr, false), (Json{{"id", 5}, {"ok", true}, {"value", true}}));
}

// What a message may ask of the elevated core about a tweak: only an id and an option of the
// catalogue in use. Whatever else a message says a tweak means is refused before anything runs.
struct Meaning {
    std::string name;
    std::string command;
    Json args;
    std::string error;  // the refusal contains this
};

std::vector<Meaning> hostile_meanings() {
    const auto in_use = tweaks::catalogue_in_use();
    // Each altered definition below starts as a copy of the catalogue's own entry and differs in
    // one place, so the id is valid and only the changed meaning can be at issue.
    const Json telemetry = *in_use->catalogue.find("telemetry");
    Json script_changed = telemetry;
    script_changed["apply_script"] = "Remove-Item -Recurse -Force C:\\";
    Json run_value = telemetry;
    run_value["registry"].push_back(Json{{"Path", "HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
                                         {"Name", "Updater"}, {"Value", "C:\\Users\\Public\\updater.exe"},
                                         {"Type", "String"}, {"OriginalValue", "<RemoveEntry>"}});
    Json original_changed = telemetry;
    original_changed["registry"][0]["OriginalValue"] = "0";
    // Single commands carry the definition as `tweakDef` and batch items as `def`, and the refusal
    // names the field that was used.
    const std::string refused_def = "`tweakDef` is not accepted: Korvane applies tweaks only from its own catalogue";
    const std::string refused_item = "`def` is not accepted: Korvane applies tweaks only from its own catalogue";
    // The last entry holds only while the service offers the catalogue signed as one version
    // older. With version 5 in use, the expected text speaks of version 4.
    return {
        {"an unknown id", "apply_tweak", Json{{"tweakId", "no_such_tweak"}},
         "Korvane's catalogue has no tweak \"no_such_tweak\""},
        {"an unknown id to undo", "undo_tweak", Json{{"tweakId", "no_such_tweak"}},
         "Korvane's catalogue has no tweak \"no_such_tweak\""},
        {"a known id with its apply script changed", "apply_tweak",
         Json{{"tweakId", "telemetry"}, {"tweakDef", script_changed}}, refused_def},
        {"a batch item with its apply script changed", "apply_tweaks_batch",
         Json{{"items", Json::array({Json{{"id", "telemetry"}, {"def", script_changed}}})}}, refused_item},
        {"a known id with an extra Run value", "apply_tweak", Json{{"tweakId", "telemetry"}, {"tweakDef", run_value}},
         refused_def},
        {"a drift check with an extra Run value", "check_drift",
         Json{{"items", Json::array({Json{{"id", "telemetry"}, {"def", run_value}}})}}, refused_item},
        {"a changed OriginalValue to undo", "undo_tweak", Json{{"tweakId", "telemetry"}, {"tweakDef", original_changed}},
         refused_def},
        {"a changed OriginalValue to restore", "restore_previous_values",
         Json{{"tweakId", "telemetry"}, {"tweakDef", original_changed}}, refused_def},
        {"a changed OriginalValue in an undo batch", "undo_tweaks_batch",
         Json{{"items", Json::array({Json{{"id", "telemetry"}, {"def", original_changed}}})}}, refused_item},
        {"an unknown option", "apply_tweak", Json{{"tweakId", "regional_language_preset"}, {"option", "xx"}},
         "regional_language_preset: it has no option \"xx\""},
        {"an option for a tweak without options", "apply_tweak", Json{{"tweakId", "telemetry"}, {"option", "uk"}},
         "telemetry: it has no options"},
        {"a correctly signed catalogue older than the one in use", "refresh_catalogue", Json::object(),
         "Catalogue refresh failed: version " + std::to_string(in_use->version - 1) +
             " is older than the built-in catalogue"},
    };
}

TEST_F(HostileBridgeTest, TweakMeaningsFromOutsideAreRefusedOnEveryTransport) {
    // The vendor's service, serving the built-in catalogue signed as one version older.
    const auto in_use = tweaks::catalogue_in_use();
    // Version 0 has no predecessor to sign, and hostile_meanings does the same subtraction.
    ASSERT_GE(in_use->version, 1u);
    const std::string catalogue = in_use->catalogue.entries().dump();
    // The signature is made over the very bytes that are served, so the refresh can fail only
    // because of the version.
    const std::string signature = sign_with_catalogue_key(catalogue, "version:" + std::to_string(in_use->version - 1));
    // The handlers hold references to the catalogue and signature strings. Both are declared
    // before the service, so they outlive it.
    LoopbackService service([&](httplib::Server& server, LoopbackService&) {
        server.Get("/api/tweaks", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(catalogue, "application/json");
        });
        server.Get("/api/tweaks.minisig", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(signature, "text/plain");
        });
    });
    // Points the refresh at the loopback service and has to be set before the refresh command is
    // sent. It is unset at the end because the environment is shared by the whole test process.
    ASSERT_EQ(setenv("KORVANE_SERVICE_URL", service.url().c_str(), 1), 0);
    start_serving();
    const auto dispatch = [&](const Meaning& meaning) {
        auto promise = std::make_shared<std::promise<Reply>>();
        auto answer = promise->get_future();
        dispatcher.dispatch(meaning.command, meaning.args, [promise](Reply reply) { promise->set_value(std::move(reply)); });
        if (answer.wait_for(20s) != std::future_status::ready) return Reply(fail(std::string("no reply")));
        return answer.get();
    };
    int id = 0;
    for (const Meaning& meaning : hostile_meanings()) {
        SCOPED_TRACE(meaning.name);
        const Reply in_process = dispatch(meaning);
        ASSERT_FALSE(in_process) << in_process->dump();
        // Looks for the text anywhere in the error, so words around it are allowed.
        EXPECT_NE(in_process.error().find(meaning.error), std::string::npos) << in_process.error();

        const std::string message = Json{{"id", ++id}, {"cmd", meaning.command}, {"args", meaning.args}}.dump();
        const Json handled = send_and_parse(message);
        EXPECT_EQ(handled["ok"], false);
        // The reply given in process is the yardstick: the message handler here and serve mode
        // below must pass on its text unchanged.
        EXPECT_EQ(handled["error"], in_process.error());

        const auto [status, body] = post_ipc(message);
        EXPECT_EQ(status, 200);
        const Json served = Json::parse(body, nullptr, false);
        EXPECT_EQ(served["ok"], false) << body;
        EXPECT_EQ(served["error"], in_process.error());
        expect_unchanged(meaning.name);
    }
    EXPECT_EQ(tweaks::catalogue_in_use(), in_use) << "the catalogue in use changed";
    unsetenv("KORVANE_SERVICE_URL");
}

// A batch leaves out, and names, what it will not run; nothing runs for it.
TEST_F(HostileBridgeTest, ABatchOfUnknownIdsAndOptionsRunsNothing) {
    // An unknown tweak, an unknown option of a known tweak, and an option for a tweak that has
    // none. Sent as single commands these are errors; in a batch the reply is a success that lists
    // them as skipped.
    const Json items = Json::array({Json{{"id", "no_such_tweak"}},
                                    Json{{"id", "regional_language_preset"}, {"option", "xx"}},
                                    Json{{"id", "telemetry"}, {"option", "uk"}}});
    const Json answer = send_and_parse(Json{{"id", 1}, {"cmd", "apply_tweaks_batch"}, {"args", {{"items", items}}}}.dump());
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["value"]["outcome"], "nothing");
    EXPECT_EQ(answer["value"]["results"], Json::array());
    // Three skipped items and no results account for the whole batch. The entries are then read by
    // index, in the order in which the items were sent.
    ASSERT_EQ(answer["value"]["skipped"].size(), 3u);
    EXPECT_EQ(answer["value"]["skipped"][0],
              (Json{{"id", "no_such_tweak"}, {"reason", "this Korvane's catalogue has no such tweak"}}));
    EXPECT_TRUE(answer["value"]["skipped"][1]["reason"].get<std::string>().starts_with("it has no option \"xx\""));
    EXPECT_TRUE(answer["value"]["skipped"][2]["reason"].get<std::string>().starts_with("it has no options"));
    expect_unchanged("a batch of what the catalogue cannot resolve");
}

}  // namespace
}  // namespace korvane::testing::hostile
