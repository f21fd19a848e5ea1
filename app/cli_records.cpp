// No OS code: the command line's own records in the registry.
#include "app/cli_records.h"

#include "platform/registry.h"
#include "platform/utf16.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_writer.h"

namespace korvane::app {
namespace {

namespace reg = platform::registry;

// Reads and writes the marker that a restore point was made, a text value under the current user's
// key. Reading goes through open_for_reading, where a path that does not parse and a key that does
// not open both come back as nothing, so restore_point_recorded answers false for them.
std::optional<reg::Key> open_for_reading(std::string_view path) {
    const auto target = tweaks::parse_registry_path(path);
    if (!target) return std::nullopt;
    auto key = reg::Key::open(target->hive, target->subkey, reg::Access::Read);
    if (!key) return std::nullopt;
    return std::move(key).value();
}

bool is_text(const reg::Value& value) { return value.type == reg::type::kSz || value.type == reg::type::kExpandSz; }

}  // namespace

bool restore_point_recorded() {
    const auto key = open_for_reading(kKorvaneKeyPath);
    if (!key) return false;
    const auto value = key->query_value(kRestoreStateName);
    // The type is tested before the data is read as text, and only the exact word "created"
    // counts.
    return value && is_text(*value) && platform::reg_sz_text(value->data) == "created";
}

void record_restore_point() { (void)tweaks::set_registry_value(kKorvaneKeyPath, kRestoreStateName, "created", "String"); }

}  // namespace korvane::app
