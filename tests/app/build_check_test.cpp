/*
 * Tests the decision whether the running Windows is new enough, from the text of a build number up
 * to the registry value that holds it. The parser is tested alone, with plain strings. The
 * decision is tested through CurrentBuildNumber: on the simulated host the value is rewritten,
 * given a wrong type and removed, while elsewhere the real value is overwritten and then restored.
 * The answer is asked for again after each change, so it has to follow the registry and not an
 * earlier result.
 */
#include "app/build_check.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::app {
namespace {

TEST(BuildNumberTest, ParsesOnlyStrictUnsignedDecimals) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> expected;
    };
    // One leading plus and leading zeros are accepted; spaces, a minus and hex are not. 4294967295
    // is the largest 32-bit value, and one more gives no number instead of wrapping to 0.
    const Case cases[] = {
        {"22631", 22631},   {"+22631", 22631},  {"000022631", 22631}, {"10240", 10240},
        {"4294967295", 4294967295u},            {"", std::nullopt},   {"+", std::nullopt},
        {"-", std::nullopt}, {"-1", std::nullopt}, {" 22631", std::nullopt},
        {"22631 ", std::nullopt}, {"22a31", std::nullopt}, {"4294967296", std::nullopt},
        {"++1", std::nullopt}, {"0x2A", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_build_number(c.text), c.expected) << '"' << c.text << '"';
    }
}

#ifdef KORVANE_SIMULATED_HOST
namespace reg = platform::registry;
constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class BuildCheckTest : public testing::RegistrySandbox {
protected:
    // The type is passed apart from the data so that a test can store a value of the wrong type. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void set_build(std::uint32_t type, const std::vector<std::uint8_t>& data) {
        auto key = reg::Key::create(reg::Hive::LocalMachine, kCurrentVersion, reg::Access::All);
        ASSERT_TRUE(key.ok());
        ASSERT_TRUE(key->set_value("CurrentBuildNumber", type, data).ok());
    }
};

TEST_F(BuildCheckTest, DecidesFromTheRegistry) {
    EXPECT_TRUE(windows_build_supported()) << "a new simulated machine is Windows 11";
    // 10240 is the first build accepted and 10239 the last refused. 9600 shows that numbers are
    // compared: as text it would sort after 10240.
    const std::pair<const char*, bool> builds[] = {
        {"10240", true}, {"10239", false}, {"9600", false}, {"19045", true}, {"+22631", true},
        {" 22631", false}, {"4294967296", false},
    };
    for (const auto& [text, supported] : builds) {
        set_build(reg::type::kSz, platform::reg_sz_bytes(text));
        EXPECT_EQ(windows_build_supported(), supported) << text;
    }
}

TEST_F(BuildCheckTest, UnreadableBuildIsRefused) {
    // The bytes are 0x5867 in little-endian order, which is 22631. The build itself would pass, so
    // the type alone causes the refusal.
    set_build(reg::type::kDword, {0x67, 0x58, 0, 0});
    EXPECT_FALSE(windows_build_supported()) << "a number is not a string";

    auto key = reg::Key::open(reg::Hive::LocalMachine, kCurrentVersion, reg::Access::All);
    ASSERT_TRUE(key->delete_value("CurrentBuildNumber").ok());
    EXPECT_FALSE(windows_build_supported()) << "missing value";

    ASSERT_TRUE(reg::delete_key_tree(reg::Hive::LocalMachine, kCurrentVersion).ok());
    EXPECT_FALSE(windows_build_supported()) << "missing key";
}
#else
// Under Wine the real registry answers; the original build text is put back afterwards.
TEST(BuildCheckWineTest, DecidesFromTheRealRegistry) {
    namespace reg = platform::registry;
    auto key = reg::Key::open(reg::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                              reg::Access::All);
    ASSERT_TRUE(key.ok()) << key.error().message;
    // The raw type and data are kept, not the parsed number, so the value can be put back exactly.
    const auto original = key->query_value("CurrentBuildNumber");
    ASSERT_TRUE(original.ok());
    const auto original_build = parse_build_number(platform::reg_sz_text(original->data));
    // A build that does not parse counts as 0, below the first supported build, so a refusal is
    // expected for it.
    EXPECT_EQ(windows_build_supported(), original_build.value_or(0) >= kFirstWindows10Build);

    for (const auto& [text, supported] : {std::pair{"7601", false}, std::pair{"22631", true}}) {
        ASSERT_TRUE(key->set_value("CurrentBuildNumber", reg::type::kSz, platform::reg_sz_bytes(text)).ok());
        // EXPECT lets the test go on after a wrong answer and reach the line that restores the
        // value.
        EXPECT_EQ(windows_build_supported(), supported) << text;
    }
    ASSERT_TRUE(key->set_value("CurrentBuildNumber", original->type, original->data).ok());
}
#endif

}  // namespace
}  // namespace korvane::app
