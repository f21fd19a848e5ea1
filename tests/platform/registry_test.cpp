// Behaviour both registry implementations share: run on the simulated host and under Wine.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/utf16.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::platform::registry {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Drives the registry through Key handles and the free functions, with each test working under
// base(), the path its fixture supplies. A test creates or opens a key by hive and
// backslash-separated path, then reads and writes values through the handle it got back. Failures
// arrive as results carrying a Windows error code, so the tests compare numbers: 2 for a key or
// value that is not found, 5 for access denied. Value data is raw bytes, which is why DWORDs are
// spelled out little-endian and strings pass through reg_sz_bytes and reg_sz_text.
class RegistryTest : public testing::RegistrySandbox {};

TEST_F(RegistryTest, CreateSetQueryEnumerateAndDelete) {
    // Parent is never created on its own: one call makes the whole path, and the later open of
    // Parent relies on that.
    auto key = Key::create(Hive::CurrentUser, base() + "\\Parent\\Child", Access::All);
    ASSERT_TRUE(key.ok()) << key.error().message;
    ASSERT_TRUE(key->set_value("First", type::kDword, Bytes{1, 0, 0, 0}).ok());
    ASSERT_TRUE(key->set_value("", type::kSz, reg_sz_bytes("default")).ok());
    // Zero-length data is a real value: the query below must succeed with no bytes rather than
    // report it missing.
    ASSERT_TRUE(key->set_value("Empty", type::kBinary, Bytes{}).ok());

    const auto first = key->query_value("first");
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, (Value{type::kDword, {1, 0, 0, 0}}));
    EXPECT_EQ(key->query_value("Empty")->data, Bytes{});

    const auto values = key->values();
    ASSERT_TRUE(values.ok());
    ASSERT_EQ(values->size(), 3u);

    auto parent = Key::open(Hive::CurrentUser, base() + "\\Parent", Access::Read);
    ASSERT_TRUE(parent.ok());
    EXPECT_EQ(*parent->subkey_names(), std::vector<std::string>{"Child"});

    ASSERT_TRUE(key->delete_value("FIRST").ok());
    EXPECT_EQ(key->query_value("First").error().code, 2u);
    // Deleting a value twice is an error, so a caller that only wants it gone has to accept code 2
    // as well.
    EXPECT_EQ(key->delete_value("First").error().code, 2u);

    // Parent still contains Child, and `key` still has Child open; neither stops the tree from
    // being deleted.
    ASSERT_TRUE(delete_key_tree(Hive::CurrentUser, base() + "\\Parent").ok());
    EXPECT_EQ(Key::open(Hive::CurrentUser, base() + "\\Parent", Access::Read).error().code, 2u);
}

TEST_F(RegistryTest, MissingKeysAndValuesReportFileNotFound) {
    const auto missing = Key::open(Hive::CurrentUser, base() + "\\Nope", Access::Read);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 2u);
    EXPECT_EQ(missing.error().message, system_message_text(2) + " (os error 2)");
    EXPECT_EQ(delete_key_tree(Hive::CurrentUser, base() + "\\Nope").error().code, 2u);
}

TEST_F(RegistryTest, NamesMatchIgnoringCaseAndKeepTheirCase) {
    ASSERT_TRUE(Key::create(Hive::CurrentUser, base() + "\\MixedCase", Access::All).ok());
    // Differs from the existing key only in case, so this must open that key and not add a second
    // one beside it.
    auto again = Key::create(Hive::CurrentUser, base() + "\\MIXEDCASE", Access::All);
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(again->set_value("ValueName", type::kDword, Bytes{2, 0, 0, 0}).ok());
    // Replaces the data but not the spelling: one value remains, named as it was first written and
    // holding 3.
    ASSERT_TRUE(again->set_value("VALUENAME", type::kDword, Bytes{3, 0, 0, 0}).ok());

    auto parent = Key::open(Hive::CurrentUser, base(), Access::Read);
    EXPECT_EQ(*parent->subkey_names(), std::vector<std::string>{"MixedCase"});
    const auto values = again->values();
    ASSERT_EQ(values->size(), 1u);
    EXPECT_EQ(values->front().name, "ValueName");
    EXPECT_EQ(values->front().value.data, (Bytes{3, 0, 0, 0}));
}

TEST_F(RegistryTest, AccessIsCheckedPerHandle) {
    ASSERT_TRUE(Key::create(Hive::CurrentUser, base(), Access::All).ok());
    auto reader = Key::open(Hive::CurrentUser, base(), Access::Read);
    ASSERT_TRUE(reader.ok());
    // The same user has just opened this key with full access, so the refusal comes from what the
    // handle asked for, not from the key.
    EXPECT_EQ(reader->set_value("v", type::kDword, Bytes{1, 0, 0, 0}).error().code, 5u);
}

TEST_F(RegistryTest, NonAsciiNamesRoundTrip) {
    // The literal is split before "e" because a hex escape swallows every hex digit that follows,
    // and e is one. The last character takes four bytes in UTF-8 and a surrogate pair in UTF-16,
    // so both conversions are exercised beyond the two-byte letters.
    const std::string name = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xAE";
    auto key = Key::create(Hive::CurrentUser, base() + "\\" + name, Access::All);
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(key->set_value(name, type::kSz, reg_sz_bytes(name)).ok());
    EXPECT_EQ(reg_sz_text(key->query_value(name)->data), name);
    EXPECT_EQ(key->values()->front().name, name);
}

TEST_F(RegistryTest, DeleteKeyIfEmptyLeavesAKeyThatHoldsAnything) {
    const std::string parent = base() + "\\Parent";
    ASSERT_TRUE(Key::create(Hive::CurrentUser, parent + "\\WithSubkey\\Inner", Access::All).ok());
    ASSERT_TRUE(Key::create(Hive::CurrentUser, parent + "\\WithValue", Access::All)->set_value("v", type::kDword, Bytes{1, 0, 0, 0}).ok());
    ASSERT_TRUE(Key::create(Hive::CurrentUser, parent + "\\WithDefault", Access::All)->set_value("", type::kSz, reg_sz_bytes("")).ok());
    ASSERT_TRUE(Key::create(Hive::CurrentUser, parent + "\\Empty", Access::All).ok());

    for (const char* held : {"WithSubkey", "WithValue", "WithDefault"}) {
        SCOPED_TRACE(held);
        const auto kept = delete_key_if_empty(Hive::CurrentUser, parent + "\\" + held);
        ASSERT_TRUE(kept.ok()) << kept.error().message;
        // A key that holds something is not an error: the call succeeds and its result, false,
        // says nothing was removed.
        EXPECT_FALSE(*kept);
        EXPECT_TRUE(key_exists(Hive::CurrentUser, parent + "\\" + held));
    }
    EXPECT_TRUE(key_exists(Hive::CurrentUser, parent + "\\WithSubkey\\Inner"));

    const auto removed = delete_key_if_empty(Hive::CurrentUser, parent + "\\EMPTY");
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    EXPECT_TRUE(*removed);
    EXPECT_FALSE(key_exists(Hive::CurrentUser, parent + "\\Empty"));
    EXPECT_TRUE(key_exists(Hive::CurrentUser, parent)) << "only the key itself goes";

    // A key already gone reports code 2, which keeps "was not there" apart from "was kept".
    EXPECT_EQ(delete_key_if_empty(Hive::CurrentUser, parent + "\\Empty").error().code, 2u);
    EXPECT_EQ(delete_key_if_empty(Hive::CurrentUser, "").error().code, 5u) << "never a hive's root";
}

}  // namespace
}  // namespace korvane::platform::registry
