// The built-in catalogue, as the build assembles it from the page's tweak data, run through the
// core: it is the catalogue the program starts with, every definition must be readable, every
// registry value writable, and every registry-only tweak must apply and undo cleanly on the
// simulated machine.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue_start.h"
#include "core/bridge/json.h"
#include "tests/support/tweak_engine_fixture.h"
#include "tweaks/catalogue.h"
#include "tweaks/catalogue_in_use.h"
#include "tweaks/records.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_value_text.h"
#include "tweaks/tweak_procedures.h"

#ifndef KORVANE_BUILTIN_CATALOGUE
#error "KORVANE_BUILTIN_CATALOGUE names the catalogue that ui/scripts/catalogue.mjs writes for the tests"
#endif

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

// The assembled catalogue, read as the core reads a catalogue.
Json builtin_catalogue() {
    std::ifstream file(KORVANE_BUILTIN_CATALOGUE);
    std::stringstream text;
    text << file.rdbuf();
    const auto catalogue = parse_catalogue(text.str());
    EXPECT_TRUE(catalogue) << catalogue.error();
    return catalogue ? catalogue->entries() : Json::object();
}

// The definitions the core can apply for an entry: the entry itself (undo of an entry recorded
// without an option), and the entry with each of its options folded in.
std::vector<std::pair<std::string, Json>> definitions_of(const std::string& id, const Json& entry) {
    std::vector<std::pair<std::string, Json>> definitions{{id, entry}};
    for (const Json& option : entry.value("options", Json::array())) {
        const std::string option_id = option.at("id").get<std::string>();
        definitions.emplace_back(id + "." + option_id, resolve_definition(entry, option_id));
    }
    return definitions;
}

// On a fresh machine: no refresh kept from before to take up.
class BuiltinCatalogueStartTest : public testing::RegistrySandbox {};

TEST_F(BuiltinCatalogueStartTest, TheProgramStartsWithTheAssembledCatalogue) {
    ASSERT_EQ(app::start_catalogue(), std::nullopt);
    const auto in_use = catalogue_in_use();
    EXPECT_EQ(in_use->source, kBuiltInSource);
    EXPECT_EQ(in_use->version, builtin_catalogue_version());
    EXPECT_GE(in_use->version, 1u);
    EXPECT_EQ(in_use->catalogue.entries(), builtin_catalogue());
}

TEST(BuiltinCatalogueTest, EveryDefinitionAndRegistryValueIsReadByTheCore) {
    const Json catalogue = builtin_catalogue();
    ASSERT_EQ(catalogue.size(), 83u);
    std::size_t records = 0;
    for (const auto& [id, entry] : catalogue.items()) {
        for (const auto& [label, json] : definitions_of(id, entry)) {
            SCOPED_TRACE(label);
            const auto def = read_tweak_def(json);
            ASSERT_TRUE(def.ok()) << def.error();
            EXPECT_EQ(def->registry.size(), json.value("registry", Json::array()).size());
            EXPECT_EQ(def->needs_explorer_restart, json.value("needs_explorer_restart", false));
            EXPECT_EQ(def->apply_script.value_or(""), json.value("apply_script", ""));
            for (const RegEntry& record : def->registry) {
                ++records;
                SCOPED_TRACE(record.path + " " + record.name);
                EXPECT_TRUE(parse_registry_path(record.path).has_value());
                const auto value = convert_value_text(record.value, record.type);
                EXPECT_TRUE(value.ok()) << value.error();
                if (record.original_value != kRemoveEntry) {
                    const auto original = convert_value_text(record.original_value, record.type);
                    EXPECT_TRUE(original.ok()) << original.error();
                }
            }
        }
    }
    EXPECT_GT(records, 150u);
}

class BuiltinRegistryTweakTest : public testing::TweakEngineTest {
protected:
    // What the value holds now, as the writer would have stored `text`; or nothing when absent.
    static std::optional<reg::Value> stored(const RegEntry& record) {
        const auto path = parse_registry_path(record.path);
        auto key = reg::Key::open(path->hive, path->subkey, reg::Access::Read);
        if (!key) return std::nullopt;
        auto value = key->query_value(record.name);
        if (!value) return std::nullopt;
        return std::move(value).value();
    }
    static reg::Value expected(const RegEntry& record, const std::string& text) {
        auto data = convert_value_text(text, record.type);
        return reg::Value{data->type, data->bytes};
    }
};

TEST_F(BuiltinRegistryTweakTest, EveryRegistryOnlyTweakAppliesAndUndoesToItsOriginalValues) {
    const Json catalogue = builtin_catalogue();
    std::size_t tried = 0;
    for (const auto& [id, entry] : catalogue.items()) {
        if (entry.contains("apply_script") || entry.contains("undo_script") || entry.contains("options")) continue;
        SCOPED_TRACE(id);
        const auto def = read_tweak_def(entry);
        ASSERT_TRUE(def.ok()) << def.error();
        ASSERT_FALSE(def->registry.empty());
        const std::string tweak = this->id(id);
        ++tried;

        ASSERT_TRUE(apply_tweak(tweak, *def, ExplorerRestart::AfterScript).ok());
        // A later record for the same value wins, as the writer goes in list order.
        std::map<std::pair<std::string, std::string>, const RegEntry*> last;
        for (const RegEntry& record : def->registry) last[{record.path, record.name}] = &record;
        for (const auto& [where, record] : last) {
            SCOPED_TRACE(record->path + " " + record->name);
            EXPECT_EQ(stored(*record), expected(*record, record->value));
        }

        const auto undone = undo_tweak(tweak, *def, ExplorerRestart::AfterScript);
        ASSERT_TRUE(undone.ok()) << undone.error();
        for (const auto& [where, record] : last) {
            SCOPED_TRACE(record->path + " " + record->name);
            if (record->original_value == kRemoveEntry) {
                EXPECT_FALSE(stored(*record).has_value());
            } else {
                EXPECT_EQ(stored(*record), expected(*record, record->original_value));
            }
        }
    }
    EXPECT_GT(tried, 40u);
    EXPECT_TRUE(powershell_.runs().empty()) << "a registry-only tweak ran PowerShell";
}

}  // namespace
}  // namespace korvane::tweaks
