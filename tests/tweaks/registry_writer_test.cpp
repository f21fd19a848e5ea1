/*
 * Writes and deletes registry values through set_registry_value and delete_registry_value, then
 * looks at the result with the sandbox's own read and key_exists. A write goes through three steps
 * whose order the tests pin down: the hive is split off the path, the key is opened or created,
 * and only then is the text converted by its type name and stored. A bad hive therefore stops
 * everything, while a bad value still leaves a new, empty key behind. Deleting is built to be
 * repeatable: a value or key that is not there counts as success, but a refused access does not.
 */
#include "tweaks/registry_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/utf16.h"
#include "tests/support/registry_sandbox.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;
using Bytes = std::vector<std::uint8_t>;

// base_path() names the test's key with its hive, as the writer expects it; base() is the same key
// without the hive, as read() and reg::Key take it.
class RegistryWriterTest : public testing::RegistrySandbox {};

// One text to convert. In cases that must fail, the expected type and bytes are fillers and are
// not compared.
struct ConversionCase {
    const char* type;
    const char* text;
    std::uint32_t expected_type;
    Bytes expected_bytes;
    const char* expected_error;  // null when the write succeeds
};

TEST_F(RegistryWriterTest, ConvertsValueTextsByType) {
    // Numbers are stored low byte first, so QWord 4294967296 (2^32) has its 1 in the fifth byte.
    // DWord and QWord texts are decimal, with an optional plus and no spaces. In Binary a bare
    // number is decimal and 0x marks hex, so in "10 ff" the 10 passes and ff is refused. Blanks,
    // commas and semicolons part the bytes, but a vertical tab does not. Strings become UTF-16
    // with a two-byte terminator. Some literals are split because a hex escape would otherwise
    // swallow a following digit or the letter e.
    const ConversionCase cases[] = {
        {"DWord", "4294967295", reg::type::kDword, {0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
        {"DWord", "+5", reg::type::kDword, {5, 0, 0, 0}, nullptr},
        {"DWord", "0007", reg::type::kDword, {7, 0, 0, 0}, nullptr},
        {"DWord", "4294967296", 0, {}, "Bad DWord: 4294967296"},
        {"DWord", "-1", 0, {}, "Bad DWord: -1"},
        {"DWord", "0x10", 0, {}, "Bad DWord: 0x10"},
        {"DWord", " 1", 0, {}, "Bad DWord:  1"},
        {"DWord", "1 ", 0, {}, "Bad DWord: 1 "},
        {"DWord", "", 0, {}, "Bad DWord: "},
        {"DWord", "+", 0, {}, "Bad DWord: +"},
        {"QWord", "18446744073709551615", reg::type::kQword, Bytes(8, 0xFF), nullptr},
        {"QWord", "+5", reg::type::kQword, {5, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"QWord", "4294967296", reg::type::kQword, {0, 0, 0, 0, 1, 0, 0, 0}, nullptr},
        {"QWord", "18446744073709551616", 0, {}, "Bad QWord: 18446744073709551616"},
        {"QWord", "0x10", 0, {}, "Bad QWord: 0x10"},
        {"QWord", " 1", 0, {}, "Bad QWord:  1"},
        {"QWord", "", 0, {}, "Bad QWord: "},
        {"Binary", "", reg::type::kBinary, {}, nullptr},
        {"Binary", "   ", reg::type::kBinary, {}, nullptr},
        {"Binary", "0x10 0xff", reg::type::kBinary, {0x10, 0xFF}, nullptr},
        {"Binary", "10 ff", 0, {}, "Bad Binary byte: ff"},
        {"Binary", "1, 2;;3", reg::type::kBinary, {1, 2, 3}, nullptr},
        {"Binary", "\t0X0A\n+7\r\n", reg::type::kBinary, {0x0A, 7}, nullptr},
        {"Binary", "0x0x1f 0x+a 0x000ff", reg::type::kBinary, {0x1F, 0x0A, 0xFF}, nullptr},
        {"Binary", "256", 0, {}, "Bad Binary byte: 256"},
        {"Binary", "1 0x100", 0, {}, "Bad Binary byte: 0x100"},
        {"Binary", "0x", 0, {}, "Bad Binary byte: 0x"},
        {"Binary", "1\v2", 0, {}, "Bad Binary byte: 1\v2"},
        {"Binary", "\xC2\xA0" "5\xE3\x80\x80", reg::type::kBinary, {5}, nullptr},
        {"String", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93", reg::type::kSz,
         {'G', 0, 'r', 0, 0xFC, 0, 0xDF, 0, 'e', 0, ' ', 0, 0x13, 0x27, 0, 0}, nullptr},
        {"String", "", reg::type::kSz, {0, 0}, nullptr},
        {"ExpandString", "%SystemRoot%", reg::type::kSz, platform::reg_sz_bytes("%SystemRoot%"), nullptr},
        {"MultiString", "a", 0, {}, "Unsupported type: MultiString"},
        {"dword", "1", 0, {}, "Unsupported type: dword"},
        {"REG_DWORD", "1", 0, {}, "Unsupported type: REG_DWORD"},
    };
    int index = 0;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
        // Each case gets its own value name; with a shared one, the check that a failed conversion
        // wrote nothing would find the value of an earlier case.
        const std::string name = "v" + std::to_string(index++);
        // The text comes before the type here, the reverse of their order in the table.
        const auto written = set_registry_value(base_path(), name, c.text, c.type);
        const auto stored = read(reg::Hive::CurrentUser, base(), name);
        if (c.expected_error != nullptr) {
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error(), c.expected_error);
            EXPECT_FALSE(stored.ok()) << "a failed conversion must write nothing";
        } else {
            ASSERT_TRUE(written.ok()) << written.error();
            ASSERT_TRUE(stored.ok()) << stored.error().message;
            EXPECT_EQ(stored->type, c.expected_type);
            EXPECT_EQ(stored->data, c.expected_bytes);
        }
    }
}

// The hive may be short or long, in any mix of case, with or without a colon, and a colon may be
// followed by a forward slash instead of a backslash.
TEST_F(RegistryWriterTest, PathFormsNameTheSameKey) {
    const std::string forms[] = {
        "HKCU:\\" + base() + "\\Same",
        "HKEY_CURRENT_USER\\" + base() + "\\Same",
        "hkcu\\" + base() + "\\Same",
        "HkEy_CuRrEnT_uSeR:\\" + base() + "\\Same",
        "HKCU:/" + base() + "\\Same",
        "hkey_current_user:/" + base() + "\\Same",
    };
    int index = 0;
    for (const std::string& path : forms) {
        SCOPED_TRACE(path);
        // Distinct names let the values be counted at the end: six values in one key mean that the
        // six forms all led there.
        const std::string name = "form" + std::to_string(index++);
        ASSERT_TRUE(set_registry_value(path, name, "1", "DWord").ok());
        EXPECT_TRUE(read(reg::Hive::CurrentUser, base() + "\\Same", name).ok());
    }
    auto key = reg::Key::open(reg::Hive::CurrentUser, base() + "\\Same", reg::Access::Read);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key->values()->size(), std::size(forms));
}

// Only the slash straight after the hive's colon separates. A later one is an ordinary character,
// since the registry parts keys with backslashes alone.
TEST_F(RegistryWriterTest, ForwardSlashAfterTheHiveColonIsPartOfOneKeyName) {
    // Borrows the last part of the sandbox's key name, so that this key, which lies directly under
    // the hive, has a name tied to this test.
    const std::string slashed = "KorvaneSlash" + base().substr(base().rfind('\\') + 1) + "/Inner";
    ASSERT_TRUE(set_registry_value("HKCU:/" + slashed, "v", "x", "String").ok());
    EXPECT_TRUE(read(reg::Hive::CurrentUser, slashed, "v").ok());
    auto root = reg::Key::open(reg::Hive::CurrentUser, "", reg::Access::Read);
    ASSERT_TRUE(root.ok());
    const auto names = root->subkey_names();
    ASSERT_TRUE(names.ok());
    // Finding the whole name, slash included, among the hive's direct subkeys rules out a key with
    // an "Inner" key below it.
    EXPECT_NE(std::find(names->begin(), names->end(), slashed), names->end());
    // The key is not under base(), so the test removes it itself.
    EXPECT_TRUE(reg::delete_key_tree(reg::Hive::CurrentUser, slashed).ok());
}

// The hive must be one the writer knows and must be followed by a separator: "HKCU" alone is
// refused. The message repeats the path unchanged, also when it is empty or holds non-ASCII text.
TEST_F(RegistryWriterTest, UnknownHivesAreRefusedWithThePathAsReceived) {
    for (const std::string path : {"HKCU", "HKCC\\Software", "HKLM;\\Software", "Software\\Foo",
                                   "", "HK\xC3\xBC\\x", ":\\HKCU"}) {
        SCOPED_TRACE(path);
        const auto set = set_registry_value(path, "v", "1", "DWord");
        ASSERT_FALSE(set.ok());
        EXPECT_EQ(set.error(), "Unknown hive in: " + path);
        // Deleting is lenient about missing keys, but a path that names no known hive is still an
        // error.
        const auto removed = delete_registry_value(path, "v");
        ASSERT_FALSE(removed.ok());
        EXPECT_EQ(removed.error(), "Unknown hive in: " + path);
    }
}

// With the separator present and nothing after it, the subkey is empty and the value lands in the
// hive's root key.
TEST_F(RegistryWriterTest, HiveWithTrailingBackslashWritesTheRootKey) {
    const std::string name = "KorvaneRoot" + base().substr(base().rfind('\\') + 1);
    ASSERT_TRUE(set_registry_value("HKCU\\", name, "7", "DWord").ok());
    EXPECT_TRUE(read(reg::Hive::CurrentUser, "", name).ok());
    // Uses the form with a colon to remove what the form without one wrote, and so leaves the root
    // key as it was.
    EXPECT_TRUE(delete_registry_value("HKCU:\\", name).ok());
    EXPECT_FALSE(read(reg::Hive::CurrentUser, "", name).ok());
}

// A refused value or type still leaves its key behind, so the existence of a key does not show
// that a write succeeded.
TEST_F(RegistryWriterTest, KeyIsCreatedBeforeTheValueIsChecked) {
    for (const auto& [type, value] : {std::pair{"MultiString", "a"}, std::pair{"DWord", "x"}}) {
        // Each case needs a key of its own, or the second would find the one the first had made.
        const std::string subkey = base() + "\\" + type;
        ASSERT_FALSE(set_registry_value("HKCU:\\" + subkey, "v", value, type).ok());
        EXPECT_TRUE(key_exists(reg::Hive::CurrentUser, subkey)) << type;
    }
}

// The type and the data are both replaced: the four bytes of the DWord are all that is left of the
// longer string.
TEST_F(RegistryWriterTest, SetOverwritesWhateverTypeWasThere) {
    ASSERT_TRUE(set_registry_value(base_path(), "v", "abc", "String").ok());
    ASSERT_TRUE(set_registry_value(base_path(), "v", "1", "DWord").ok());
    const auto stored = read(reg::Hive::CurrentUser, base(), "v");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->type, reg::type::kDword);
    EXPECT_EQ(stored->data, (Bytes{1, 0, 0, 0}));
}

// Undoing a tweak twice relies on this: what is already gone, value or whole key, is not an error.
TEST_F(RegistryWriterTest, DeleteSucceedsWhetherOrNotTheValueIsThere) {
    ASSERT_TRUE(set_registry_value(base_path(), "present", "1", "DWord").ok());
    EXPECT_TRUE(delete_registry_value(base_path(), "present").ok());
    EXPECT_FALSE(read(reg::Hive::CurrentUser, base(), "present").ok());
    EXPECT_TRUE(delete_registry_value(base_path(), "present").ok()) << "value already gone";
    EXPECT_TRUE(delete_registry_value(base_path() + "\\Missing\\Deeper", "v").ok()) << "no such key";
    EXPECT_FALSE(key_exists(reg::Hive::CurrentUser, base() + "\\Missing"))
        << "a delete never creates keys";
}

#ifdef KORVANE_SIMULATED_HOST
// Runs only on the simulated host, where the test can switch elevation on and off while it runs.
TEST_F(RegistryWriterTest, MachineKeysAreRefusedWhenNotElevated) {
    write_machine_json(R"({"elevated": false})");
    const auto set = set_registry_value("HKLM:\\SOFTWARE\\KorvaneTest", "v", "1", "DWord");
    ASSERT_FALSE(set.ok());
    // The message names the key without its hive.
    EXPECT_EQ(set.error(), "Cannot open/create SOFTWARE\\KorvaneTest: Access is denied. (os error 5)");
    EXPECT_FALSE(key_exists(reg::Hive::LocalMachine, "SOFTWARE\\KorvaneTest"));

    // Elevated for a moment to plant the value. Without it the delete below would find no key and
    // rightly succeed.
    write_machine_json(R"({"elevated": true})");
    ASSERT_TRUE(set_registry_value("HKLM:\\SOFTWARE\\KorvaneTest", "v", "1", "DWord").ok());
    write_machine_json(R"({"elevated": false})");
    // The value is still there: a key that may not be written is no key without the value.
    const auto removed = delete_registry_value("HKLM:\\SOFTWARE\\KorvaneTest", "v");
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), "Delete v: Access is denied. (os error 5)");
    // Reading needs no elevation, so the test can confirm that the refused delete left the value
    // alone.
    EXPECT_TRUE(read(reg::Hive::LocalMachine, "SOFTWARE\\KorvaneTest", "v").ok());
}
#endif

}  // namespace
}  // namespace korvane::tweaks
