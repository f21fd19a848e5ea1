// No OS code: the applied-state store.
#include "tweaks/applied_state.h"

#include <set>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "tweaks/registry_writer.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

constexpr std::string_view kAppliedSubkey = "Software\\Korvane\\Applied";
constexpr std::string_view kAppliedVersionSubkey = "Software\\Korvane\\AppliedVersion";
constexpr std::string_view kAppliedOptionSubkey = "Software\\Korvane\\AppliedOption";
constexpr std::uint32_t kRegDwordBigEndian = 5;

// The stored version: a 4-byte REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN; anything else is 0.
std::uint32_t stored_version(const reg::Key& key, const std::string& tweak_id) {
    const auto value = key.query_value(tweak_id);
    if (!value || value->data.size() != 4) return 0;
    const auto& b = value->data;
    if (value->type == reg::type::kDword) return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
    if (value->type == kRegDwordBigEndian) return b[3] | (b[2] << 8) | (b[1] << 16) | (std::uint32_t{b[0]} << 24);
    return 0;
}

}  // namespace

void record_applied(const std::string& tweak_id, std::uint32_t definition_version,
                    const std::optional<std::string>& option) {
    (void)set_registry_value(kAppliedKeyPath, tweak_id, "1", "DWord");
    if (definition_version > 0) {
        (void)set_registry_value(kAppliedVersionKeyPath, tweak_id, std::to_string(definition_version), "DWord");
    }
    if (option) (void)set_registry_value(kAppliedOptionKeyPath, tweak_id, *option, "String");
}

void forget_applied(const std::string& tweak_id) {
    (void)delete_registry_value(kAppliedKeyPath, tweak_id);
    (void)delete_registry_value(kAppliedVersionKeyPath, tweak_id);
    (void)delete_registry_value(kAppliedOptionKeyPath, tweak_id);
}

std::map<std::string, std::string> applied_options() {
    std::map<std::string, std::string> options;
    const auto key = reg::Key::open(reg::Hive::CurrentUser, kAppliedOptionSubkey, reg::Access::Read);
    if (!key) return options;
    const auto values = key->values();
    if (!values) return options;
    for (const auto& named : *values) {
        if (named.value.type == reg::type::kSz || named.value.type == reg::type::kExpandSz) {
            options[named.name] = platform::reg_sz_text(named.value.data);
        }
    }
    return options;
}

std::vector<std::string> applied_tweak_ids() {
    std::vector<std::string> ids;
    const auto key = reg::Key::open(reg::Hive::CurrentUser, kAppliedSubkey, reg::Access::Read);
    if (!key) return ids;
    const auto values = key->values();
    if (!values) return ids;
    for (const auto& named : *values) {
        if (named.value.type <= reg::type::kQword) ids.push_back(named.name);
    }
    return ids;
}

std::vector<std::string> stale_tweak_ids(const std::vector<VersionItem>& items) {
    const auto key = reg::Key::open(reg::Hive::CurrentUser, kAppliedVersionSubkey, reg::Access::Read);
    std::vector<std::string> stale;
    for (const VersionItem& item : items) {
        const std::uint32_t stored = key ? stored_version(*key, item.id) : 0;
        if (stored < item.definition_version) stale.push_back(item.id);
    }
    return stale;
}

Json restore_deprecated_tweaks(const std::vector<BatchItem>& items) {
    const auto ids = applied_tweak_ids();
    const std::set<std::string> applied(ids.begin(), ids.end());
    Json records = Json::array();
    for (const BatchItem& item : items) {
        if (!applied.contains(item.id)) continue;
        const auto undone = undo_tweak(item.id, item.def, /*defer_explorer_restart=*/true);
        records.push_back(Json{{"id", item.id}, {"error", undone ? Json(nullptr) : Json(undone.error())}});
    }
    return records;
}

}  // namespace korvane::tweaks
