/*
 * Checks the small pieces of serve mode without opening a socket. The first tests cover the checks
 * on a request's host, origin, token and target, where a near match counts as no match. The last
 * one covers the broadcaster, which queues each event per client and drops a client whose queue is
 * full.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/serve/event_stream.h"
#include "shell/serve/request_checks.h"

namespace korvane::shell::serve {
namespace {

TEST(ServeChecks, HostAndOriginMustNameThisLoopbackServer) {
    // The port must be written exactly as the server's: "08123" is refused although it is the same
    // number. Only the letter case of the host name is free.
    const std::pair<std::string, bool> hosts[] = {
        {"127.0.0.1:8123", true}, {"localhost:8123", true}, {"LocalHost:8123", true},
        {"127.0.0.1", false},     {"127.0.0.1:8124", false}, {"evil.example", false},
        {"evil.example:8123", false}, {"127.0.0.1:8123.evil.example", false}, {"", false},
        {"[::1]:8123", false},    {"127.0.0.1:08123", false},
    };
    for (const auto& [host, allowed] : hosts) EXPECT_EQ(host_allowed(host, 8123), allowed) << host;

    EXPECT_TRUE(origin_allowed(std::nullopt, 8123)) << "navigations and same-origin GETs carry none";
    // A missing origin passes, but an empty one or the text "null" does not.
    const std::pair<std::string, bool> origins[] = {
        {"http://127.0.0.1:8123", true}, {"http://localhost:8123", true},
        {"https://127.0.0.1:8123", false}, {"http://127.0.0.1:8124", false},
        {"http://evil.example", false}, {"null", false}, {"", false},
        {"http://127.0.0.1:8123/", false},
    };
    for (const auto& [origin, allowed] : origins) EXPECT_EQ(origin_allowed(origin, 8123), allowed) << origin;
}

TEST(ServeChecks, TokenMustMatchExactly) {
    const std::string token(64, 'a');
    EXPECT_TRUE(token_matches(token, token));
    // Empty, one shorter, one longer and a last character changed: each must fail.
    EXPECT_FALSE(token_matches("", token));
    EXPECT_FALSE(token_matches(token.substr(1), token));
    EXPECT_FALSE(token_matches(token + "a", token));
    EXPECT_FALSE(token_matches(std::string(63, 'a') + "b", token));
    EXPECT_FALSE(token_matches("", "")) << "an empty expected token admits nobody";
}

TEST(ServeChecks, TargetPathKeepsEncodingAndDropsQueryAndFragment) {
    EXPECT_EQ(target_path("/index.html?x=1#y"), "/index.html");
    // The path ends at the first "#" or "?", whichever comes first.
    EXPECT_EQ(target_path("/a%2e%2e/b#c?d"), "/a%2e%2e/b");
    EXPECT_EQ(target_path("/"), "/");
}

TEST(EventStream, ClientsGetEveryEventInOrderAndASlowOneIsDropped) {
    // Each client may have 3 events waiting.
    EventBroadcaster broadcaster(3);
    auto fast = broadcaster.subscribe();
    auto slow = broadcaster.subscribe();
    for (const char* message : {"1", "2", "3"}) broadcaster.publish(message);
    for (const char* expected : {"1", "2", "3"}) EXPECT_EQ(fast->next(std::chrono::milliseconds(0)), expected);
    broadcaster.publish("4");  // the slow client already holds 3: it is dropped, not waited for
    EXPECT_TRUE(slow->closed());
    // Dropping a client discards its queue too: the three events it held are no longer delivered.
    EXPECT_EQ(slow->next(std::chrono::milliseconds(0)), std::nullopt);
    EXPECT_FALSE(fast->closed());
    EXPECT_EQ(fast->next(std::chrono::milliseconds(0)), "4");
    EXPECT_EQ(fast->next(std::chrono::milliseconds(1)), std::nullopt) << "nothing more: a time-out";

    broadcaster.shut_down();
    EXPECT_TRUE(fast->closed());
    // After the shutdown a new client gets null instead of a stream that would never carry
    // anything.
    EXPECT_EQ(broadcaster.subscribe(), nullptr);
}

}  // namespace
}  // namespace korvane::shell::serve
