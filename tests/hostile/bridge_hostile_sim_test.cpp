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

#include "core/live_state/live_state.h"
#include "shell/bridge_host.h"
#include "shell/serve/serve_server.h"
#include "shell/url_check.h"
#include "tests/hostile/hostile_input.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::testing::hostile {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using namespace std::chrono_literals;

// Every key and value of the machine's registry, and every file under its root but the registry
// database itself: what "nothing changed" is checked against.
using MachineState = std::map<std::string, std::string>;

void add_key(reg::Hive hive, const std::string& path, MachineState& state) {
    auto key = reg::Key::open(hive, path, reg::Access::Read);
    if (!key) return;
    const std::string name = std::string(reg::hive_full_name(hive)) + "\\" + path;
    state["key " + name] = "";
    if (auto values = key->values()) {
        for (const auto& value : *values) {
            state["value " + name + " | " + value.name] =
                std::to_string(value.value.type) + ":" + std::string(value.value.data.begin(), value.value.data.end());
        }
    }
    if (auto subkeys = key->subkey_names()) {
        for (const std::string& subkey : *subkeys) add_key(hive, path.empty() ? subkey : path + "\\" + subkey, state);
    }
}

MachineState machine_state(const fs::path& root) {
    MachineState state;
    for (reg::Hive hive : {reg::Hive::ClassesRoot, reg::Hive::CurrentUser, reg::Hive::LocalMachine, reg::Hive::Users}) {
        add_key(hive, "", state);
    }
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("registry.sqlite3")) continue;
        std::string content;
        if (it->is_regular_file()) {
            std::stringstream bytes;
            bytes << std::ifstream(it->path(), std::ios::binary).rdbuf();
            content = bytes.str();
        }
        state["file " + fs::relative(it->path(), root).string()] = content;
    }
    return state;
}

const std::string kToken(64, 'h');

class HostileBridgeTest : public RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        powershell = std::make_unique<FakePowerShell>();
        // Touch the machine once so that its first use (seeding, folders) is not taken for a change.
        ASSERT_EQ(send_and_parse(R"({"id": 0, "cmd": "get_applied_tweaks"})")["ok"], true);
        before = machine_state(sim_root());
        ASSERT_FALSE(before.empty());
    }
    void TearDown() override {
        stop_serving();
        powershell.reset();
        RegistrySandbox::TearDown();
    }

    // One message through the shells' message handler: its one reply text.
    std::string send(const std::string& text) {
        auto promise = std::make_shared<std::promise<std::string>>();
        auto answer = promise->get_future();
        auto replies = std::make_shared<std::atomic<int>>(0);
        host.handle_message(text, [promise, replies](std::string reply) {
            if (++*replies == 1) promise->set_value(std::move(reply));
        });
        if (answer.wait_for(20s) != std::future_status::ready) return "no reply";
        std::this_thread::sleep_for(1ms);
        EXPECT_EQ(replies->load(), 1);
        return answer.get();
    }
    Json send_and_parse(const std::string& text) { return Json::parse(send(text), nullptr, false); }

    // The same message as serve mode's page sends it: the HTTP status and body.
    void start_serving() {
        server = std::make_unique<shell::serve::ServeServer>(host, shell::serve::ServeOptions{.token = kToken});
        auto bound = server->bind();
        ASSERT_TRUE(bound) << bound.error();
        port = *bound;
        running = std::async(std::launch::async, [this] { server->run(); });
    }
    void stop_serving() {
        if (!server) return;
        server->stop();
        EXPECT_EQ(running.wait_for(20s), std::future_status::ready);
        server.reset();
    }
    std::pair<int, std::string> post_ipc(const std::string& body) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        client.set_write_timeout(60, 0);
        auto result = client.Post("/ipc", {{"X-Korvane-Token", kToken}}, body, "application/json");
        if (!result) return {-1, httplib::to_string(result.error())};
        return {result->status, result->body};
    }

    // The reply is one error with this id, beginning as expected and no longer than a sentence
    // or two beyond it (nothing of a huge message is echoed back).
    static void expect_error(const std::string& reply_text, const Json& id, const std::string& error_start) {
        const Json reply = Json::parse(reply_text, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << reply_text.substr(0, 300);
        EXPECT_EQ(reply.size(), 3u) << reply_text.substr(0, 300);
        EXPECT_EQ(reply["id"], id);
        EXPECT_EQ(reply["ok"], false);
        ASSERT_TRUE(reply["error"].is_string()) << reply_text.substr(0, 300);
        const std::string error = reply["error"];
        EXPECT_TRUE(error.starts_with(error_start)) << error.substr(0, 300) << "\nexpected: " << error_start;
        EXPECT_LT(error.size(), error_start.size() + 400) << error.substr(0, 300);
    }

    // The core still answers a plain command, and the machine is as it was.
    void expect_unchanged(const std::string& after_what) {
        SCOPED_TRACE(after_what);
        const Json answer = send_and_parse(R"({"id": 1000, "cmd": "get_applied_tweaks", "args": {}})");
        EXPECT_EQ(answer, (Json{{"id", 1000}, {"ok", true}, {"value", Json::array()}}));
        EXPECT_EQ(machine_state(sim_root()), before);
        EXPECT_FALSE(key_exists(reg::Hive::CurrentUser, std::string(kTouchedKey)));
        EXPECT_TRUE(powershell->runs().empty()) << "a script ran";
        EXPECT_TRUE(events.events().empty()) << events.events().front().dump();
        EXPECT_TRUE(opened.empty());
    }

    std::unique_ptr<FakePowerShell> powershell;
    RecordingEventSink events;
    app::LiveState state;
    bridge::Dispatcher dispatcher{bridge::Context{events, state}};
    std::vector<std::string> opened;
    shell::BridgeHost host{dispatcher, nullptr,
                           shell::DesktopActions{[this](std::string_view url) -> platform::OsResult<void> {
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
    bridge::Context context{events, state};
    for (const CommandArguments& command : commands_with_arguments()) {
        listed.insert(command.command);
        const bridge::CommandSpec* spec = bridge::find_command(bridge::command_table(), command.command);
        ASSERT_NE(spec, nullptr) << command.command;
        auto prepared = spec->prepare(command.args, context);  // read only, never run
        EXPECT_TRUE(prepared) << command.command << ": " << prepared.error();
    }
    std::set<std::string> table;
    for (const bridge::CommandSpec& spec : bridge::command_table()) table.insert(std::string(spec.name));
    EXPECT_EQ(listed, table) << "a command was added or removed: list it in hostile_input.h";
    EXPECT_GT(wrong_arguments().size(), 300u);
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
        ASSERT_FALSE(reply) << wrong.command << " " << wrong.where << " " << wrong.args.dump();
        EXPECT_TRUE(reply.error().starts_with(wrong.error_start)) << wrong.where << ": " << reply.error();
    }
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
        if (wrong.command != last_command) expect_unchanged(last_command = wrong.command);
    }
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
    const auto [after_status, after_body] = post_ipc(R"({"id": 5, "cmd": "is_elevated"})");
    EXPECT_EQ(after_status, 200);
    EXPECT_EQ(Json::parse(after_body, nullptr, false), (Json{{"id", 5}, {"ok", true}, {"value", true}}));
}

}  // namespace
}  // namespace korvane::testing::hostile
