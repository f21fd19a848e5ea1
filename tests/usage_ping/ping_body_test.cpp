/*
 * Pins the JSON text that a ping carries and the rounding of its memory figure. The tests fill a
 * PingFacts by hand and compare ping_body's result as a whole string, so key order, spacing and
 * escaping are all part of the contract. A new or renamed field has to be added to both expected
 * texts.
 */
#include "services/usage_ping/ping_body.h"

#include <gtest/gtest.h>

namespace korvane::services::usage_ping {
namespace {

PingFacts fixed_facts() {
    PingFacts facts;
    facts.app_version = "0.1.79";
    facts.applied_tweaks = {"disable_game_dvr", "it's \"quoted\"", "caf\xC3\xA9\\tab\there\x01"};
    facts.cpu = "AMD Ryzen 7 5800X 8-Core Processor";
    facts.cpu_cores = 16;
    facts.gpu = "NVIDIA GeForce RTX 3070";
    facts.hostname = "DESKTOP-7Q2K9LM";
    facts.is_laptop = false;
    facts.machine_id = "deeb4eb3877b0f4b74a499e7671b462f";
    facts.motherboard = "ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING";
    facts.os_version = "11 (22631)";
    facts.ram_gb = 32;
    return facts;
}

TEST(PingBody, FixedFactsGiveTheseExactBytes) {
    EXPECT_EQ(ping_body(fixed_facts()),
              R"j({"app_version":"0.1.79","applied_tweaks":["disable_game_dvr","it's \"quoted\"",)j"
              "\"caf\xC3\xA9\\\\tab\\there\\u0001\"],"
              R"j("cpu":"AMD Ryzen 7 5800X 8-Core Processor","cpu_cores":16,"gpu":"NVIDIA GeForce RTX 3070",)j"
              R"j("hostname":"DESKTOP-7Q2K9LM","is_laptop":false,"machine_id":"deeb4eb3877b0f4b74a499e7671b462f",)j"
              R"j("motherboard":"ASUSTeK COMPUTER INC. ROG STRIX B550-F GAMING","os_version":"11 (22631)","ram_gb":32})j");
}

TEST(PingBody, NoAppliedTweaksAndUnknownFacts) {
    // Fields not set below keep their defaults, which must come out as empty strings and zeros,
    // not be left out.
    PingFacts facts;
    facts.app_version = "1.0.0";
    facts.gpu = facts.hostname = facts.motherboard = "Unknown";
    facts.is_laptop = true;
    facts.machine_id = "x";
    EXPECT_EQ(ping_body(facts),
              R"j({"app_version":"1.0.0","applied_tweaks":[],"cpu":"","cpu_cores":0,"gpu":"Unknown",)j"
              R"j("hostname":"Unknown","is_laptop":true,"machine_id":"x","motherboard":"Unknown","os_version":"",)j"
              R"j("ram_gb":0})j");
}

TEST(PingBody, MemoryRoundsToTheNearestGibibyteHalvesUp) {
    constexpr std::uint64_t kGiB = 1ull << 30;
    // The largest input must round up to 2^34. Adding half a GiB before dividing would wrap past
    // 2^64 and give 0 instead.
    const struct {
        std::uint64_t bytes;
        std::uint64_t gib;
    } cases[] = {
        {0, 0},
        {kGiB / 2 - 1, 0},
        {kGiB / 2, 1},
        {static_cast<std::uint64_t>(15.4 * kGiB), 15},
        {15 * kGiB + kGiB / 2, 16},
        {static_cast<std::uint64_t>(15.9 * kGiB), 16},
        {16 * kGiB, 16},
        {UINT64_MAX, 1ull << 34},
    };
    for (const auto& c : cases) EXPECT_EQ(whole_gibibytes(c.bytes), c.gib) << c.bytes;
}

}  // namespace
}  // namespace korvane::services::usage_ping
