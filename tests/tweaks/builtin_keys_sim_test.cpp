// Every registry-only tweak of the built-in catalogue applied on a fresh machine and its previous
// values restored, in the order applied: the machine is left with exactly the keys it had, but
// for a key apply made that the user put a value of their own into since.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue_start.h"
#include "platform/registry.h"
#include "tests/tweaks/journal_fixture.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/registry_path.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

// Korvane's own records and the tests' sandbox are not the tweaks' keys.
bool own_key(std::string path) {
    for (char& c : path) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return path.starts_with("hkey_local_machine\\software\\korvane") ||
           path.starts_with("hkey_current_user\\software\\korvanetests");
}

void add_keys_below(reg::Hive hive, const std::string& subkey, std::set<std::string>& keys) {
    const auto key = reg::Key::open(hive, subkey, reg::Access::Read);
    ASSERT_TRUE(key.ok()) << subkey << ": " << key.error().message;
    const auto names = key->subkey_names();
    ASSERT_TRUE(names.ok()) << subkey << ": " << names.error().message;
    for (const std::string& name : *names) {
        const std::string child = subkey.empty() ? name : subkey + "\\" + name;
        const std::string full = std::string(reg::hive_full_name(hive)) + "\\" + child;
        if (own_key(full)) continue;
        keys.insert(full);
        add_keys_below(hive, child, keys);
    }
}

std::set<std::string> every_key() {
    std::set<std::string> keys;
    for (const reg::Hive hive : {reg::Hive::CurrentUser, reg::Hive::LocalMachine}) add_keys_below(hive, "", keys);
    return keys;
}

std::vector<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

class BuiltinKeysTest : public testing::JournalTest {};

TEST_F(BuiltinKeysTest, RestoringEveryRegistryOnlyTweakLeavesNoKeyApplyMade) {
    ASSERT_EQ(app::start_catalogue(), std::nullopt);
    std::vector<std::pair<std::string, TweakDef>> tweaks;
    for (const auto& [name, entry] : catalogue_in_use()->catalogue.entries().items()) {
        if (entry.contains("apply_script") || entry.contains("undo_script") || entry.contains("options")) continue;
        auto def = read_tweak_def(entry);
        ASSERT_TRUE(def.ok()) << name << ": " << def.error();
        tweaks.emplace_back(id(name), std::move(def).value());
    }
    ASSERT_GT(tweaks.size(), 40u);

    const std::set<std::string> before = every_key();
    for (const auto& [tweak, def] : tweaks) ASSERT_TRUE(apply_tweak(tweak, def, ExplorerRestart::AfterScript).ok()) << tweak;
    const auto made = minus(every_key(), before);
    ASSERT_GT(made.size(), 10u) << "the catalogue no longer makes keys on a fresh machine";

    // The user's own value, since apply, in the deepest key apply made: it stays, with the keys
    // above it that hold it.
    const std::string theirs = *std::max_element(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '\\') < std::count(b.begin(), b.end(), '\\');
    });
    const auto target = parse_registry_path(theirs);
    ASSERT_TRUE(target.has_value());
    ASSERT_TRUE(reg::Key::open(target->hive, target->subkey, reg::Access::Write)
                    ->set_value("Theirs", reg::type::kDword, std::vector<std::uint8_t>{1, 0, 0, 0})
                    .ok());

    for (const auto& [tweak, def] : tweaks) {
        const auto restored = restore_previous_values(tweak, def, ExplorerRestart::AfterScript);
        ASSERT_TRUE(restored.ok()) << tweak << ": " << restored.error();
    }
    std::vector<std::string> expected_left;
    for (const std::string& key : made) {
        if (theirs == key || theirs.starts_with(key + "\\")) expected_left.push_back(key);
    }
    EXPECT_EQ(minus(every_key(), before), expected_left) << "of " << made.size() << " keys apply made";
    EXPECT_EQ(minus(before, every_key()), std::vector<std::string>{}) << "a key that was there is gone";
    EXPECT_TRUE(powershell_.runs().empty()) << "a registry-only tweak ran PowerShell";
}

}  // namespace
}  // namespace korvane::tweaks
