/*
 * Checks the on/off switch for the ping, kept as one registry value under a sandboxed key. Reading
 * treats a missing key or value as on, a DWORD as off only when it is zero, and other types as
 * off. Writing is checked by reading back and by looking at the raw bytes.
 */
#include "services/usage_ping/ping_setting.h"

#include <gtest/gtest.h>

#include "tests/support/registry_sandbox.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {
namespace {

class PingSettingTest : public testing::RegistrySandbox {
protected:
    std::string key_path() const { return "HKCU\\" + base() + "\\Telemetry"; }
};

TEST_F(PingSettingTest, AbsentIsOnAndOnlyADwordZeroTurnsItOff) {
    EXPECT_TRUE(usage_ping_enabled(key_path())) << "no key";
    const struct {
        const char* value;
        const char* type;
        bool enabled;
    } cases[] = {
        {"1", "DWord", true},
        {"0", "DWord", false},
        {"2", "DWord", true},
        // Not what this program writes: the choice cannot be known, so nothing is sent.
        {"0", "String", false},
        {"1", "String", false},
        {"0", "QWord", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(tweaks::set_registry_value(key_path(), kEnabledValueName, c.value, c.type));
        EXPECT_EQ(usage_ping_enabled(key_path()), c.enabled) << c.type << " " << c.value;
    }
    ASSERT_TRUE(tweaks::delete_registry_value(key_path(), kEnabledValueName));
    EXPECT_TRUE(usage_ping_enabled(key_path())) << "key without the value";
}

TEST_F(PingSettingTest, WhatIsSetIsWhatIsRead) {
    // Off comes last so that the stored bytes can be checked below, and the value is changed in
    // both directions on the way.
    for (const bool enabled : {false, true, false}) {
        ASSERT_TRUE(set_usage_ping_enabled(enabled, key_path()));
        EXPECT_EQ(usage_ping_enabled(key_path()), enabled);
    }
    // The literal name and the four zero bytes fix the stored form, which a matching change to
    // reader and writer would otherwise hide.
    const auto stored = read(platform::registry::Hive::CurrentUser, base() + "\\Telemetry", "Enabled");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (platform::registry::Value{platform::registry::type::kDword, {0, 0, 0, 0}}));
}

}  // namespace
}  // namespace korvane::services::usage_ping
