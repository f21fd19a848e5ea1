// Release version numbers: the strict reading and the numeric order.
#include "services/update/version.h"

#include <gtest/gtest.h>

namespace korvane::services::update {
namespace {

TEST(UpdateVersionTest, ReadsOnlyDottedDecimalParts) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"0.1.79", true},   {"1", true},        {"1.2.3.4", true},     {"000.01.2", true}, {"999999999.0", true},
        {"", false},        {"1.", false},      {".1", false},         {"1..2", false},    {"v1.2.3", false},
        {"1.2.3-beta", false}, {" 1.2", false}, {"1.2 ", false},       {"+1.2", false},    {"1.2.3.4.5", false},
        {"1000000000.0", false}, {"1,2", false}, {"１.2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text).has_value(), c.valid) << c.text;
    EXPECT_EQ(parse_version("0.1.79"), (std::vector<std::uint32_t>{0, 1, 79}));
}

TEST(UpdateVersionTest, OnlyAStrictlyHigherNumberIsNewer) {
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"0.1.80", "0.1.79", true},
        {"0.1.100", "0.1.79", true},   // text order would say older
        {"0.2.0", "0.1.79", true},
        {"1.0", "0.99.99", true},
        {"0.1.79.1", "0.1.79", true},
        {"0.1.79", "0.1.79", false},
        {"0.1.79.0", "0.1.79", false},  // the same version written longer
        {"0.1.078", "0.1.79", false},
        {"0.1.9", "0.1.79", false},     // text order would say newer
        {"0.0.999", "0.1.0", false},
        {"v0.2.0", "0.1.79", false},    // not a version: never an update
        {"0.2.0", "garbage", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
    }
}

}  // namespace
}  // namespace korvane::services::update
