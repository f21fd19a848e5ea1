// The game list and the user counts from a web service on 127.0.0.1.
#include "services/web_service/service_data.h"

#include <gtest/gtest.h>

#include "tests/support/command_call.h"
#include "tests/support/fake_powershell.h"
#include "tests/support/loopback_service.h"

namespace korvane::services::web_service {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackService;

// Checks two commands that read a JSON object from the web service, and fetch_service_object
// itself, mostly against a loopback server. The serving function builds a server that gives one
// Answer on both resources, and the first test points the commands at it through
// KORVANE_SERVICE_URL and compares the reply or the error text. The second test calls the fetch
// directly, with a server that stalls and then an address where no answer is expected.
struct Answer {
    int status;
    std::string body;
};

// Answers both resources with the same status and body; "slow" holds the answer until the test ends.
LoopbackService serving(Answer answer, bool slow = false) {
    return LoopbackService([=](httplib::Server& server, LoopbackService& service) {
        for (const auto path : {kGamesPath, kTweakStatsPath}) {
            server.Get(std::string(path), [=, &service](const httplib::Request&, httplib::Response& response) {
                if (slow) service.wait_for_end(30s);
                response.status = answer.status;
                response.set_content(answer.body, "application/json");
            });
        }
    });
}

struct Case {
    const char* name;
    Answer answer;
    const char* games;        // the reply's JSON, or the rejection text
    const char* tweak_stats;
};

TEST(ServiceDataTest, CommandsAnswerTheServicesObjectOrSayWhyNot) {
    // The 503 row carries a valid object, so the status alone must refuse it. "[1, 2]" parses but
    // is no object and "<html>" does not parse, yet both give the same reason.
    const Case cases[] = {
        {"object", {200, R"({"cs2.exe": {"name": "Counter-Strike 2"}, "valorant.exe": {}})"},
         R"({"cs2.exe":{"name":"Counter-Strike 2"},"valorant.exe":{}})",
         R"({"cs2.exe":{"name":"Counter-Strike 2"},"valorant.exe":{}})"},
        {"server error", {503, "{}"}, "Game list request failed: HTTP 503", "User counts request failed: HTTP 503"},
        {"array", {200, "[1, 2]"}, "Game list request failed: the answer is not a JSON object",
         "User counts request failed: the answer is not a JSON object"},
        {"not JSON", {200, "<html>"}, "Game list request failed: the answer is not a JSON object",
         "User counts request failed: the answer is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoopbackService service = serving(c.answer);
        // Set anew for each row, which has its own service, and cleared before the checks so that
        // later tests do not see this address.
        testing::set_environment("KORVANE_SERVICE_URL", service.url() + "/");
        testing::CommandCaller caller;
        const Reply games = caller.call("fetch_games");
        const Reply stats = caller.call("fetch_tweak_stats");
        testing::unset_environment("KORVANE_SERVICE_URL");
        // dump() writes no spaces, so the served {"name": "Counter-Strike 2"} is expected back as
        // {"name":"Counter-Strike 2"}.
        EXPECT_EQ(games ? games->dump() : games.error(), c.games);
        EXPECT_EQ(stats ? stats->dump() : stats.error(), c.tweak_stats);
    }
}

TEST(ServiceDataTest, GivesUpAtItsTimeoutAndWhenNothingListens) {
    // The answer is a JSON object with status 200, held for up to 30 s, so the 300 ms limit is
    // what ends the fetch.
    const LoopbackService slow = serving({200, "{}"}, true);
    const auto late = fetch_service_object(slow.url(), kGamesPath, 300ms);
    ASSERT_FALSE(late);
    EXPECT_FALSE(late.error().empty());

    const auto unreachable = fetch_service_object("http://127.0.0.1:9", kTweakStatsPath, 2s);
    ASSERT_FALSE(unreachable);
    EXPECT_FALSE(unreachable.error().empty());
}

}  // namespace
}  // namespace korvane::services::web_service
