/*
 * Checks that an environment variable replaces the compiled service address, and only that
 * setting, for as long as it is set.
 */
#include "core/config/config.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvane::app {
namespace {

TEST(ConfigTest, EnvironmentOverridesCompiledSettingsOnTheSimulatedHost) {
    ::unsetenv("KORVANE_SERVICE_URL");
    // The variable is removed first, so a value inherited from the shell cannot pass for the
    // compiled one.
    const Settings built_in = load_settings();
    EXPECT_FALSE(built_in.service_url.empty());
    EXPECT_FALSE(built_in.update_pubkey.empty());

    ::setenv("KORVANE_SERVICE_URL", "http://127.0.0.1:9999", 1);
    EXPECT_EQ(load_settings().service_url, "http://127.0.0.1:9999");
    EXPECT_EQ(load_settings().app_id, built_in.app_id);
    ::unsetenv("KORVANE_SERVICE_URL");
    EXPECT_EQ(load_settings().service_url, built_in.service_url);
    EXPECT_EQ(version(), "0.1.79");
}

}  // namespace
}  // namespace korvane::app
