// The ping end to end on the simulated host: the core's script goes through the PowerShell
// stand-in, which sends it to a web service on this machine.
#include <httplib.h>

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/bridge/command.h"
#include "core/config/config.h"
#include "platform/utf16.h"
#include "services/usage_ping/host_name_hash.h"
#include "services/usage_ping/machine_id.h"
#include "services/usage_ping/ping_body.h"
#include "services/usage_ping/usage_ping.h"
#include "tweaks/applied_state.h"
#include "tweaks/registry_writer.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::services::usage_ping {
namespace {

using namespace std::chrono_literals;
namespace reg = platform::registry;

// A telemetry endpoint on 127.0.0.1 that keeps what it receives, and whether the command that
// sent it had already answered by then.
class TelemetryService {
public:
    // One request as the handler saw it. The flag is a copy taken on arrival, so a later
    // note_command_answered() does not alter it.
    struct Received {
        std::string body;
        std::string content_type;
        bool after_command_answered = false;
    };

    TelemetryService() {
        // Runs on a thread of the server while the test waits on its own, so the lock covers both
        // the flag that is read and the list that grows.
        server_.Post("/api/telemetry", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            received_.push_back({request.body, request.get_header_value("Content-Type"), command_answered_});
            changed_.notify_all();
            response.set_content("{}", "application/json");
        });
        // The system picks a free port. Binding here and not on the new thread means port_ is set
        // before a test can call url().
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TelemetryService() {
        // stop() makes listen_after_bind() return. Joining first would wait forever, and
        // destroying a thread that is still joinable ends the program.
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void note_command_answered() {
        std::lock_guard lock(mutex_);
        command_answered_ = true;
    }
    // The first request, once it has arrived (the hardware queries before it take up to 12 s).
    std::optional<Received> first_request() { return request(0); }
    // Request `index` (from 0) in order of arrival, once it has arrived.
    std::optional<Received> request(std::size_t index, std::chrono::milliseconds wait = 40s) {
        // The wait releases the mutex so that the handler can add to the list. The condition is
        // tested before waiting, so a request that has already arrived is returned at once.
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, wait, [&] { return received_.size() > index; })) return std::nullopt;
        // Returns a copy, because a later arrival may reallocate the vector once the lock is gone.
        return received_[index];
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards received_ and command_answered_. port_ needs no lock, as it is written before the
    // thread starts and not changed afterwards.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> received_;
    bool command_answered_ = false;
};

class UsagePingTest : public testing::RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        testing::set_environment("KORVANE_SIM_POWERSHELL", KORVANE_SIM_POWERSHELL_EXE);
        // The name is distinctive so that a test can search a ping's body for it.
        write_machine_json(R"({"host_name": "GAMING-RIG"})");
    }
    void TearDown() override {
        testing::unset_environment("KORVANE_SIM_POWERSHELL");
        // Only some tests set this one, but it is cleared after every test so that a later test
        // does not send to a service that no longer exists.
        testing::unset_environment("KORVANE_SERVICE_URL");
        RegistrySandbox::TearDown();
    }

    // Runs a command by its name in the command table, in two steps: prepare() checks the
    // arguments, and run() does the work. An unknown name or refused arguments come back as a
    // failed Reply just like an error from the command itself, so callers check one result.
    Reply run(std::string_view name, const Json& args) {
        const bridge::CommandSpec* spec = bridge::find_command(bridge::command_table(), name);
        if (spec == nullptr) return fail(std::string("no command ") + std::string(name));
        bridge::Context context{events_};
        auto prepared = spec->prepare(args, context);
        if (!prepared) return fail(prepared.error());
        return prepared->run();
    }

    testing::RecordingEventSink events_;
};

TEST_F(UsagePingTest, ServiceReceivesTheBodyByteForByteWithApostrophesIntact) {
    // The stand-in answers the two hardware scripts from machine.json.
    write_machine_json(R"({"gpu_name": "NVIDIA GeForce RTX 4070", "motherboard": "O'Brien's \u2018Board\u2019 \u201aX1\u201b"})");
    TelemetryService service;
    PingFacts facts;
    facts.app_version = "0.1.79";
    // Texts that would end or change a quoted PowerShell string if they reached one unescaped,
    // together with backslashes and double quotes, which JSON has to escape.
    facts.applied_tweaks = {"it's_a_tweak", "\xE2\x80\x98smart\xE2\x80\x99 quotes", "\xE2\x80\x9Alow\xE2\x80\x9Breversed",
                            "'; Remove-Item C:\\ -Recurse; '", "back\\slash \"and\" ''"};
    facts.cpu = "Intel(R) Core(TM) i7-12700K";
    facts.cpu_cores = 20;
    facts.hostname = "GAMING-RIG";
    facts.machine_id = "deeb4eb3877b0f4b74a499e7671b462f";
    facts.os_version = "11 (22631)";
    facts.ram_gb = 32;

    // gpu and motherboard are still empty here. finish_and_send fills them from the hardware
    // queries before it builds the body.
    finish_and_send(facts, service.url());

    const auto received = service.first_request();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->content_type, "application/json");
    // Completes the local copy with what the hardware queries should have found, so that ping_body
    // gives the expected bytes.
    facts.gpu = "NVIDIA GeForce RTX 4070";
    // The literal is split before "Board" because B is a hex digit and would otherwise be read as
    // part of the \x98 escape.
    facts.motherboard = "O'Brien's \xE2\x80\x98" "Board\xE2\x80\x99 \xE2\x80\x9A" "X1\xE2\x80\x9B";
    EXPECT_EQ(received->body, ping_body(facts));
    // The apostrophe arrives as a single plain character, neither doubled nor written as a JSON
    // escape.
    EXPECT_NE(received->body.find(R"j(["it's_a_tweak",)j"), std::string::npos) << received->body;
}

TEST_F(UsagePingTest, PingIsSentByTheCoreWithoutPowerShell) {
    TelemetryService service;
    testing::FakePowerShell powershell;  // records whatever is asked of PowerShell, sends nothing
    PingFacts facts;
    facts.app_version = "0.1.79";
    facts.applied_tweaks = {"a"};
    facts.machine_id = "0123456789abcdef0123456789abcdef";

    finish_and_send(facts, service.url());

    const auto received = service.first_request();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->content_type, "application/json");
    const Json sent = Json::parse(received->body);
    EXPECT_EQ(sent["machine_id"], facts.machine_id);
    EXPECT_EQ(sent["applied_tweaks"], Json::array({"a"}));
    // Hardware queries may still go through PowerShell, so the scripts are searched for the ping's
    // path and the list is not required to be empty.
    for (const std::string& script : powershell.scripts()) {
        EXPECT_EQ(script.find("api/telemetry"), std::string::npos) << script;
    }
}

TEST_F(UsagePingTest, CommandAnswersBeforeThePingGoesOut) {
    TelemetryService service;
    testing::set_environment("KORVANE_SERVICE_URL", service.url());
    // The apostrophe in the id also shows that the core's record comes through the whole path
    // unchanged.
    tweaks::record_applied("it's", tweaks::AppliedScope::Machine, 1);

    // The page's list is still accepted, but what goes out is the core's own record.
    const Reply reply = run("send_telemetry_ping", Json{{"appliedTweaks", {"forged", "ids"}}});
    // Has to follow the command directly. The handler copies this flag when the request arrives,
    // and a delay here could make a prompt answer look late.
    service.note_command_answered();
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply.value(), Json(nullptr));

    // The hardware queries come before the request: a command that answers at once is done long
    // before it arrives, one that waited for the ping could not be.
    const auto received = service.first_request();
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->after_command_answered);
    const Json sent = Json::parse(received->body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "applied_tweaks", "cpu", "cpu_cores", "gpu", "hostname",
                                              "is_laptop", "machine_id", "motherboard", "os_version", "ram_gb"}));
    EXPECT_EQ(sent["app_version"], std::string(app::version()));
    EXPECT_EQ(sent["applied_tweaks"], Json::array({"it's"}));
    // Asked for after the ping, so equality means that the ping stored the id it sent, or found it
    // stored, and did not make one up for a single use.
    const Reply machine_id = run("get_machine_id", Json::object());
    ASSERT_TRUE(machine_id);
    EXPECT_EQ(sent["machine_id"], machine_id.value());
    EXPECT_TRUE(is_machine_id(machine_id.value().get<std::string>())) << machine_id.value();
}

TEST_F(UsagePingTest, TheComputersNameGoesOnlyAsThisMachinesSaltedHash) {
    TelemetryService service;
    testing::set_environment("KORVANE_SERVICE_URL", service.url());
    // Two pings, because one could not show that the hash stays the same from one ping to the
    // next.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(run("send_telemetry_ping", Json{{"appliedTweaks", Json::array()}}));

    const auto first = service.request(0);
    const auto second = service.request(1);
    ASSERT_TRUE(first && second);
    for (const auto* received : {&*first, &*second}) {
        EXPECT_EQ(received->body.find("GAMING-RIG"), std::string::npos) << received->body;
    }
    // The two names must be equal, so it does not matter which of the two pings arrived first.
    const std::string hostname = Json::parse(first->body)["hostname"];
    EXPECT_EQ(Json::parse(second->body)["hostname"], hostname);
    // The command keeps its salt in the machine-wide hive. Hashing the plain name with that stored
    // salt must give the value that was sent.
    const auto salt = read(reg::Hive::LocalMachine, "SOFTWARE\\Korvane\\Telemetry", "HostNameSalt");
    ASSERT_TRUE(salt);
    std::vector<std::byte> bytes;
    for (const std::uint8_t byte : salt->data) bytes.push_back(static_cast<std::byte>(byte));
    EXPECT_EQ(hostname, salted_name_hash(bytes, "GAMING-RIG"));
}

TEST_F(UsagePingTest, SwitchedOffTheCoreSendsNothing) {
    TelemetryService service;
    testing::set_environment("KORVANE_SERVICE_URL", service.url());
    // Each phase records a tweak of its own, so the list in a received body tells which phase the
    // ping came from.
    tweaks::record_applied("sent_while_off", tweaks::AppliedScope::Machine, 1);

    const Reply off = run("set_usage_ping_setting", Json{{"enabled", false}});
    ASSERT_TRUE(off) << off.error();
    EXPECT_EQ(off.value(), (Json{{"enabled", false}}));
    EXPECT_EQ(run("get_usage_ping_setting", Json::object()).value(), (Json{{"enabled", false}}));
    const Reply reply = run("send_telemetry_ping", Json{{"appliedTweaks", {"sent_while_off"}}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply.value(), Json(nullptr));
    // Nothing about the machine was even gathered.
    EXPECT_FALSE(read(reg::Hive::LocalMachine, "SOFTWARE\\Korvane\\Telemetry", "MachineId"));

    // Switched back on, the next ping is the only one the service ever sees.
    tweaks::forget_applied("sent_while_off");
    tweaks::record_applied("sent_while_on", tweaks::AppliedScope::Machine, 1);
    ASSERT_EQ(run("set_usage_ping_setting", Json{{"enabled", true}}).value(), (Json{{"enabled", true}}));
    ASSERT_TRUE(run("send_telemetry_ping", Json{{"appliedTweaks", {"sent_while_on"}}}));
    const auto received = service.first_request();
    ASSERT_TRUE(received);
    EXPECT_EQ(Json::parse(received->body)["applied_tweaks"], Json::array({"sent_while_on"}));
    // Waits one second for a second request and expects none. The message after << is evaluated
    // only when the check fails, which is when there is a request to print.
    EXPECT_FALSE(service.request(1, 1s)) << service.request(1, 0s)->body;
}

TEST_F(UsagePingTest, OnlyAnElevatedProcessChangesTheSetting) {
    // Saved while the simulated process is still elevated, so that there is a known value which
    // the refused change must leave alone.
    ASSERT_TRUE(run("set_usage_ping_setting", Json{{"enabled", false}}));
    write_machine_json(R"({"elevated": false})");

    const Reply refused = run("set_usage_ping_setting", Json{{"enabled", true}});
    ASSERT_FALSE(refused);
    // The message has to carry both the program's own sentence and the system's reason.
    EXPECT_TRUE(refused.error().starts_with("The usage ping setting could not be saved: ")) << refused.error();
    EXPECT_NE(refused.error().find("Access is denied"), std::string::npos) << refused.error();
    // Reading needs no elevation, and the value is still the one stored before the refusal.
    EXPECT_EQ(run("get_usage_ping_setting", Json::object()).value(), (Json{{"enabled", false}}));

    EXPECT_FALSE(run("set_usage_ping_setting", Json::object()));
    EXPECT_FALSE(run("set_usage_ping_setting", Json{{"enabled", "no"}}));
}

// Another process reads what this one stored: the setting lives in the machine's registry.
TEST_F(UsagePingTest, TheSettingOutlivesTheProcessThatMadeIt) {
    // Starts the real program through the shell and returns all it printed. The shell is why the
    // JSON argument below stands in single quotes. Error output is thrown away so that only the
    // reply is compared.
    const auto invoke = [](const std::string& args) {
        FILE* pipe = popen((std::string(KORVANE_EXE) + " invoke " + args + " 2>/dev/null").c_str(), "r");
        std::string out;
        std::array<char, 256> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        pclose(pipe);
        return out;
    };
    EXPECT_EQ(invoke("get_usage_ping_setting"), "{\"enabled\":true}\n");
    EXPECT_EQ(invoke(R"(set_usage_ping_setting '{"enabled": false}')"), "{\"enabled\":false}\n");
    EXPECT_EQ(invoke("get_usage_ping_setting"), "{\"enabled\":false}\n");
    // The value was written by a separate process, so this one can only have it from the shared
    // registry and not from memory.
    EXPECT_EQ(run("get_usage_ping_setting", Json::object()).value(), (Json{{"enabled", false}}));
}

TEST_F(UsagePingTest, WithoutAServiceTheCommandStillResolves) {
    // Stands for an address where no service answers. The command has replied by the time sending
    // fails, so the failure does not show in its result.
    testing::set_environment("KORVANE_SERVICE_URL", "http://127.0.0.1:1");
    const Reply reply = run("send_telemetry_ping", Json{{"appliedTweaks", Json::array()}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply.value(), Json(nullptr));
    EXPECT_FALSE(run("send_telemetry_ping", Json::object())) << "appliedTweaks is required";
}

TEST_F(UsagePingTest, MachineIdIsKeptPerMachineAndAnEarlierPerUserOneIsMoved) {
    const std::string earlier = "0123456789abcdef0123456789abcdef";
    // Planted in the per-user place, from which get_machine_id has to move it to the machine-wide
    // key.
    ASSERT_TRUE(tweaks::set_registry_value("HKCU\\Software\\Korvane\\Telemetry", "MachineId", earlier, "String"));
    const Reply first = run("get_machine_id", Json::object());
    ASSERT_TRUE(first);
    EXPECT_EQ(first.value(), earlier);
    const auto stored = read(reg::Hive::LocalMachine, "SOFTWARE\\Korvane\\Telemetry", "MachineId");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, reg::type::kSz);
    EXPECT_EQ(platform::reg_sz_text(stored->data), earlier);
    EXPECT_FALSE(read(reg::Hive::CurrentUser, "Software\\Korvane\\Telemetry", "MachineId"));
    // The per-user value is gone by now, so the same id can only come from the machine-wide key.
    EXPECT_EQ(run("get_machine_id", Json::object()).value(), earlier);
}

TEST_F(UsagePingTest, UnwritableStoreGivesANewIdEachTimeAndLeavesTheEarlierOne) {
    const std::string legacy = "HKCU\\Software\\KorvaneTests\\Legacy";
    ASSERT_TRUE(tweaks::set_registry_value(legacy, "MachineId", "0123456789abcdef0123456789abcdef", "String"));
    // Without elevation, writes below HKLM are refused, which makes the store unwritable for the
    // calls that follow.
    write_machine_json(R"({"elevated": false})");
    const std::string key_path = "HKLM\\Software\\KorvaneTests\\Telemetry";
    // The earlier id is still the answer although it could not be moved. It must also stay where
    // it is, since deleting it after a failed write would lose the id.
    EXPECT_EQ(get_or_create_machine_id(key_path, legacy), "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(read(reg::Hive::CurrentUser, "Software\\KorvaneTests\\Legacy", "MachineId"));

    // A key without an id, so that neither place has anything to offer and a new id has to be
    // made.
    const std::string nowhere = "HKCU\\Software\\KorvaneTests\\Nothing";
    const std::string first = get_or_create_machine_id(key_path, nowhere);
    EXPECT_TRUE(is_machine_id(first)) << first;
    EXPECT_FALSE(key_exists(reg::Hive::LocalMachine, "Software\\KorvaneTests\\Telemetry"));
    // The first id could not be stored, so the second call finds nothing and makes another.
    EXPECT_NE(get_or_create_machine_id(key_path, nowhere), first);
}

}  // namespace
}  // namespace korvane::services::usage_ping
