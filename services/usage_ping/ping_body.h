// No OS code: the usage ping's JSON body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::services::usage_ping {

struct PingFacts {
    std::string app_version;
    std::vector<std::string> applied_tweaks;
    std::string cpu;  // first processor's brand, trimmed; empty when none is listed
    std::uint64_t cpu_cores = 0;
    std::string gpu;        // "Unknown" when the query yields nothing
    std::string hostname;   // the computer's name as a salted hash; "Unknown" when unreadable or empty
    bool is_laptop = false;
    std::string machine_id;
    std::string motherboard;  // after the placeholder rule
    std::string os_version;   // empty when the reader has none
    std::uint64_t ram_gb = 0;
};

// Bytes divided by 2^30, rounded to the nearest whole number, halves up.
std::uint64_t whole_gibibytes(std::uint64_t bytes);

// Compact JSON with the keys in alphabetical order, which the service reads as a fixed format.
// Strings escape only quotation marks, backslashes and control characters.
std::string ping_body(const PingFacts& facts);

}  // namespace korvane::services::usage_ping
