#include "services/usage_ping/machine_id.h"

#include <gtest/gtest.h>

#include "platform/utf16.h"
#include "tests/support/registry_sandbox.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {
namespace {

namespace reg = platform::registry;

// Expected values computed independently with arbitrary-precision arithmetic reduced mod 2^64.
TEST(MachineIdArithmetic, HostNameHashMultipliesBy31PerUtf8Byte) {
    const struct {
        const char* host;
        std::uint64_t hash;
    } cases[] = {
        {"", 0},
        {"a", 97},
        {"h\xC3\xB6st", 102034012},  // "höst": the two bytes of ö count separately
        {"DESKTOP-7Q2K9LM", 0x4c3fa45014d516f6ull},
        {"korvane-build-agent-0042.corp.example.net", 0xbead55c90e657e41ull},  // wraps
    };
    for (const auto& c : cases) EXPECT_EQ(host_name_hash(c.host), c.hash) << c.host;
}

TEST(MachineIdArithmetic, TwoHalvesFromTimeProcessAndHost) {
    const struct {
        std::uint64_t time_ns;
        std::uint64_t pid;
        std::uint64_t host_hash;
        const char* id;
    } cases[] = {
        {0, 0, 0, "00000000000000000000000000000000"},
        {1, 0, 0, "9e3779b97f4a7c15517cc1b727220a95"},
        {0, 4242, 0x4c3fa45014d516f6ull, "00000000000010924c3fa45014d516f6"},
        {1718000000123456789ull, 4242, 0x4c3fa45014d516f6ull, "deeb4eb3877b0f4b74a499e7671b462f"},
        {1718000000123456790ull, 4242, 0x4c3fa45014d516f6ull, "7d22c86d06c58b60c6215b9e8e3d50c4"},
        {UINT64_MAX, 0xFFFFFFFFull, UINT64_MAX, "61c8864780b583eaae833e48d8ddf56a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_machine_id(c.time_ns, c.pid, c.host_hash), c.id) << c.time_ns << " " << c.pid;
    }
}

TEST(MachineIdArithmetic, ANanosecondApartChangesBothHalves) {
    const std::string first = format_machine_id(1718000000123456789ull, 4242, 7);
    const std::string next = format_machine_id(1718000000123456790ull, 4242, 7);
    EXPECT_NE(first.substr(0, 16), next.substr(0, 16));
    EXPECT_NE(first.substr(16), next.substr(16));
}

class MachineIdStoreTest : public testing::RegistrySandbox {
protected:
    std::string key_path() const { return "HKCU\\" + store_subkey(); }
    std::string store_subkey() const { return base() + "\\Telemetry"; }

    std::optional<reg::Value> stored() const {
        auto value = read(reg::Hive::CurrentUser, store_subkey(), std::string(kMachineIdValueName));
        if (!value) return std::nullopt;
        return *value;
    }
};

bool is_32_lower_hex(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(MachineIdStoreTest, FirstUseCreatesTheKeyAndEveryLaterCallReadsTheSameId) {
    ASSERT_FALSE(key_exists(reg::Hive::CurrentUser, store_subkey()));
    const std::string id = get_or_create_machine_id(key_path(), "DESKTOP-7Q2K9LM");
    EXPECT_TRUE(is_32_lower_hex(id)) << id;
    const auto value = stored();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, reg::type::kSz);
    EXPECT_EQ(platform::reg_sz_text(value->data), id);
    EXPECT_EQ(get_or_create_machine_id(key_path(), "another-host"), id);
    EXPECT_EQ(get_or_create_machine_id(key_path(), std::nullopt), id);
}

TEST_F(MachineIdStoreTest, StoredTextIsKeptUnlessEmpty) {
    ASSERT_TRUE(tweaks::set_registry_value(key_path(), kMachineIdValueName, "not a hex id", "String"));
    EXPECT_EQ(get_or_create_machine_id(key_path(), "host"), "not a hex id");

    ASSERT_TRUE(tweaks::set_registry_value(key_path(), kMachineIdValueName, "", "String"));
    const std::string replacement = get_or_create_machine_id(key_path(), "host");
    EXPECT_TRUE(is_32_lower_hex(replacement)) << replacement;
    EXPECT_EQ(platform::reg_sz_text(stored()->data), replacement);
}

TEST_F(MachineIdStoreTest, ValueOfAnotherTypeIsReplaced) {
    ASSERT_TRUE(tweaks::set_registry_value(key_path(), kMachineIdValueName, "7", "DWord"));
    const std::string id = get_or_create_machine_id(key_path(), "host");
    EXPECT_TRUE(is_32_lower_hex(id)) << id;
    EXPECT_EQ(stored()->type, reg::type::kSz);
}

}  // namespace
}  // namespace korvane::services::usage_ping
