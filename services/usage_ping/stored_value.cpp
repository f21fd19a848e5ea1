// No OS code: reading one value of the telemetry key.
#include "services/usage_ping/stored_value.h"

#include "tweaks/registry_path.h"

namespace korvane::services::usage_ping {
namespace {

namespace reg = platform::registry;

// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND: the key or the value is simply not there.
bool is_absent(const platform::OsError& error) { return error.code == 2 || error.code == 3; }

}  // namespace

platform::OsResult<std::optional<reg::Value>> read_stored_value(std::string_view key_path, std::string_view name) {
    const auto path = tweaks::parse_registry_path(key_path);
    if (!path) return fail(platform::OsError{87, platform::system_message_text(87)});
    auto key = reg::Key::open(path->hive, path->subkey, reg::Access::Read);
    if (!key) {
        if (is_absent(key.error())) return std::optional<reg::Value>{};
        return fail(std::move(key).error());
    }
    auto value = key->query_value(name);
    if (!value) {
        if (is_absent(value.error())) return std::optional<reg::Value>{};
        return fail(std::move(value).error());
    }
    return std::optional<reg::Value>{std::move(value).value()};
}

}  // namespace korvane::services::usage_ping
