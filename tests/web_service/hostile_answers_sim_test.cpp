// A web service that answers every path with nesting no format of it needs: 1 MiB of "[", or an
// object whose one member nests arrays to 1 MiB (the catalogue signed with the trusted key, so
// that only its depth can refuse it). Through the page's message handler, each command answers
// with a clear refusal and the core keeps answering.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>

#include "app/catalogue_start.h"
#include "tests/support/service_states.h"
#include "shell/bridge_host.h"
#include "tests/support/catalogue_signing.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/loopback_service.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/signature_fixtures.h"

namespace korvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1024 * 1024;

// Exactly 1 MiB: all "[", or {"a": [[...]]} closed, so that it is JSON.
std::string open_brackets() { return std::string(kMiB, '['); }
std::string deep_object() {
    const std::size_t depth = (kMiB - 7) / 2;
    return R"({"a":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

constexpr const char* kPaths[] = {"/api/update.json", "/api/tweaks", "/api/tweaks.minisig", "/api/games",
                                  "/api/stats/tweaks", "/api/telemetry"};

// Every path answers `body`; the catalogue's signature signs whatever /api/tweaks answers, unless
// it is flooded itself.
LoopbackService hostile_service(const std::string& body, bool signature_too) {
    return LoopbackService([=](httplib::Server& server, LoopbackService&) {
        for (const std::string path : kPaths) {
            const auto answer = [=](const httplib::Request&, httplib::Response& response) {
                std::string served = body;
                if (path == "/api/tweaks.minisig" && !signature_too) served = sign_with_catalogue_key(body, "version:999999");
                response.set_content(served, "application/json");
            };
            server.Get(path, answer);
            server.Post(path, answer);
        }
    });
}

class HostileAnswersTest : public RegistrySandbox {
protected:
    void SetUp() override {
        RegistrySandbox::SetUp();
        set_environment("KORVANE_CATALOGUE_PUBKEY", catalogue_public_key());
        ASSERT_EQ(app::start_catalogue(), std::nullopt);
    }
    void TearDown() override {
        unset_environment("KORVANE_SERVICE_URL");
        unset_environment("KORVANE_CATALOGUE_PUBKEY");
        RegistrySandbox::TearDown();
    }

    // One message through the shells' message handler, as the page sends it: the reply text.
    Json send(const std::string& command, const Json& args = Json::object()) {
        auto promise = std::make_shared<std::promise<std::string>>();
        auto answer = promise->get_future();
        host.handle_message(Json{{"id", ++id}, {"cmd", command}, {"args", args}}.dump(),
                            [promise](std::string reply) { promise->set_value(std::move(reply)); });
        if (answer.wait_for(30s) != std::future_status::ready) return "no reply";
        return Json::parse(answer.get(), nullptr, false);
    }

    FakePowerShell powershell;
    RecordingEventSink events;
    testing::ServiceStatesForTests services{events};
    bridge::Dispatcher dispatcher{bridge::Context{events, services.states}};
    shell::BridgeHost host{dispatcher, nullptr,
                           shell::DesktopActions{[](std::string_view) -> platform::OsResult<void> { return {}; },
                                                 []() -> platform::OsResult<void> { return {}; }},
                           "https://korvane.example/"};
    int id = 0;
};

TEST_F(HostileAnswersTest, EveryPathAnsweringDeepNestingIsRefusedAndTheCoreKeepsAnswering) {
    struct Case {
        const char* name;
        std::string body;
        bool signature_too;
        std::map<std::string, std::string> refusals;  // command: its error text
    };
    const std::string too_large_64k = "the answer is larger than 65536 bytes";
    const Case cases[] = {
        {"1 MiB of [", open_brackets(), true,
         {{"fetch_games", "Game list request failed: the answer nests deeper than 16 levels"},
          {"fetch_tweak_stats", "User counts request failed: the answer nests deeper than 16 levels"},
          {"update_check", "Update check failed: " + too_large_64k},
          {"refresh_catalogue", "Catalogue refresh failed: signature: the answer is larger than 16384 bytes"}}},
        {"an object nested to 1 MiB", deep_object(), false,
         {{"fetch_games", "Game list request failed: the answer nests deeper than 16 levels"},
          {"fetch_tweak_stats", "User counts request failed: the answer nests deeper than 16 levels"},
          {"update_check", "Update check failed: " + too_large_64k},
          {"refresh_catalogue", "Catalogue refresh failed: the catalogue nests deeper than 16 levels"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoopbackService service = hostile_service(c.body, c.signature_too);
        set_environment("KORVANE_SERVICE_URL", service.url());
        for (const auto& [command, refusal] : c.refusals) {
            const Json reply = send(command);
            EXPECT_EQ(reply["ok"], false) << command;
            EXPECT_EQ(reply["error"], refusal) << command;
        }
        // The ping reads no answer; it is sent and the core goes on.
        EXPECT_EQ(send("send_telemetry_ping", Json{{"appliedTweaks", Json::array()}})["ok"], true);
        const Json answered = send("is_elevated");
        EXPECT_EQ(answered, (Json{{"id", id}, {"ok", true}, {"value", true}}));
    }
}

}  // namespace
}  // namespace korvane::testing
