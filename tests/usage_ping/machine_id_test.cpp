/*
 * Checks how a machine id is made, recognised and kept. The first tests call the pure functions:
 * the fallback arithmetic, the random generator and the format check. The store tests run
 * get_or_create_machine_id on two sandboxed keys and pin its order of choice: a non-empty text
 * already in the store, then a well-formed id from the legacy key, then a new one. After each call
 * they read both keys directly, since the returned id alone does not show what was written or
 * removed.
 */
#include "services/usage_ping/machine_id.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/utf16.h"
#include "tests/support/registry_sandbox.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {
namespace {

namespace reg = platform::registry;

// The stand-in used only when the OS's random source fails. Expected values computed
// independently with arbitrary-precision arithmetic reduced mod 2^64.
TEST(MachineIdArithmetic, TwoHalvesFromTimeProcessAndHost) {
    // Each half is the time multiplied by its own constant, plus the pid in the first half and the
    // host hash in the second, modulo 2^64. Time 0 leaves the addends bare (4242 is 0x1092) and
    // time 1 shows the two constants. The last row tells addition from XOR: the largest time gives
    // 61c8864680b583eb in the first half, and adding ffffffff makes it 61c8864780b583ea.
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
        {UINT64_MAX, 0xFFFFFFFFull, UINT64_MAX, "61c8864780b583eaae833e48d8ddf56a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_machine_id(c.time_ns, c.pid, c.host_hash), c.id) << c.time_ns << " " << c.pid;
    }
}

TEST(MachineIdGeneration, RandomIdsAre32LowerHexDigitsAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = generate_machine_id();
        EXPECT_TRUE(is_machine_id(id)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a full count means that no id came twice.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(MachineIdGeneration, OnlyWhatThisProgramMakesIsAnId) {
    EXPECT_TRUE(is_machine_id("0123456789abcdef0123456789abcdef"));
    // In order: empty, upper case, 31 digits, 33 digits, and 32 characters of which the last is
    // not a hex digit.
    for (const char* text : {"", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde",
                             "0123456789abcdef0123456789abcdef0", "0123456789abcdef0123456789abcde'"}) {
        EXPECT_FALSE(is_machine_id(text)) << text;
    }
}

class MachineIdStoreTest : public testing::RegistrySandbox {
protected:
    std::string key_path() const { return "HKCU\\" + store_subkey(); }
    std::string store_subkey() const { return base() + "\\Telemetry"; }
    std::string legacy_path() const { return "HKCU\\" + legacy_subkey(); }
    std::string legacy_subkey() const { return base() + "\\Legacy"; }

    std::string id() const { return get_or_create_machine_id(key_path(), legacy_path()); }
    std::optional<reg::Value> stored(const std::string& subkey) const {
        auto value = read(reg::Hive::CurrentUser, subkey, std::string(kMachineIdValueName));
        if (!value) return std::nullopt;
        return *value;
    }
    // Decodes the stored bytes as text without looking at the value's type, so tests that care
    // about the type check it through stored().
    std::optional<std::string> stored_text(const std::string& subkey) const {
        const auto value = stored(subkey);
        if (!value) return std::nullopt;
        return platform::reg_sz_text(value->data);
    }
    // Returns void because ASSERT_TRUE needs that. A failed write marks the test as failed but
    // leaves only this helper, and the calling test runs on.
    void plant(const std::string& path, const std::string& text, const char* type = "String") const {
        ASSERT_TRUE(tweaks::set_registry_value(path, kMachineIdValueName, text, type));
    }
};

TEST_F(MachineIdStoreTest, FirstUseCreatesTheKeyAndEveryLaterCallReadsTheSameId) {
    ASSERT_FALSE(key_exists(reg::Hive::CurrentUser, store_subkey()));
    const std::string first = id();
    EXPECT_TRUE(is_machine_id(first)) << first;
    const auto value = stored(store_subkey());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, reg::type::kSz);
    EXPECT_EQ(platform::reg_sz_text(value->data), first);
    EXPECT_EQ(id(), first);
    EXPECT_EQ(id(), first);
}

TEST_F(MachineIdStoreTest, StoredTextIsKeptUnlessEmptyOrNotText) {
    // An id already in the store is not held to the 32-digit format. Only the legacy one is, as
    // the next test shows.
    plant(key_path(), "not a hex id");
    EXPECT_EQ(id(), "not a hex id");

    for (const char* type : {"String", "DWord"}) {
        // Comparing with a std::string compares the characters; two const char pointers would
        // compare addresses.
        plant(key_path(), type == std::string("String") ? "" : "7", type);
        const std::string replacement = id();
        EXPECT_TRUE(is_machine_id(replacement)) << type << ": " << replacement;
        EXPECT_EQ(stored(store_subkey())->type, reg::type::kSz) << type;
        EXPECT_EQ(stored_text(store_subkey()), replacement) << type;
    }
}

TEST_F(MachineIdStoreTest, AnEarlierVersionsIdIsMovedOnceWhenWellFormed) {
    const struct {
        const char* name;
        const char* legacy;
        bool moved;
    } cases[] = {
        {"well formed", "0123456789abcdef0123456789abcdef", true},
        {"planted text", "O'Brien \xE2\x80\x98" "x\xE2\x80\x99", false},
        {"upper case", "0123456789ABCDEF0123456789ABCDEF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored id would win and the legacy key would not decide the result, so each round
        // starts with an empty store. In the first round there is nothing to delete, and that must
        // count as success too.
        ASSERT_TRUE(tweaks::delete_registry_value(key_path(), kMachineIdValueName));
        plant(legacy_path(), c.legacy);
        const std::string got = id();
        EXPECT_EQ(got == c.legacy, c.moved) << got;
        EXPECT_TRUE(is_machine_id(got)) << got;
        EXPECT_EQ(stored_text(store_subkey()), got);
        // Moved: gone from the per-user place. Refused: left as it was.
        EXPECT_EQ(stored_text(legacy_subkey()).has_value(), !c.moved);
        // For a moved id the legacy value is gone by now, so this answer has to come from the
        // store.
        EXPECT_EQ(id(), got);
    }
}

TEST_F(MachineIdStoreTest, AStoredIdWinsOverAnEarlierVersions) {
    plant(key_path(), "fedcba9876543210fedcba9876543210");
    plant(legacy_path(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(id(), "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(stored_text(legacy_subkey()), "0123456789abcdef0123456789abcdef");
}

}  // namespace
}  // namespace korvane::services::usage_ping
