// No OS code: set and delete a registry value named by a textual path.
#include "tweaks/registry_writer.h"

#include <algorithm>
#include <array>

#include "platform/registry.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_value_text.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

// The value or its key is not there: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME.
constexpr std::array<std::uint32_t, 5> kNotFoundCodes{2, 3, 15, 53, 67};

}  // namespace

Result<void, std::string> set_registry_value(std::string_view path, std::string_view name,
                                             std::string_view value, std::string_view type) {
    const auto target = parse_registry_path(path);
    if (!target) return fail("Unknown hive in: " + std::string(path));
    auto key = reg::Key::create(target->hive, target->subkey, reg::Access::Write);
    if (!key) return fail("Cannot open/create " + target->subkey + ": " + key.error().message);
    // Conversion waits until the key is open, so when both the key and the value text are bad, the
    // error returned is the one about the key.
    auto data = convert_value_text(value, type);
    if (!data) return fail(std::move(data).error());
    if (auto set = key->set_value(name, data->type, data->bytes); !set) {
        return fail("Set " + std::string(name) + ": " + set.error().message);
    }
    return {};
}

Result<void, std::string> set_registry_value_exact(std::string_view path, std::string_view name,
                                                   const reg::Value& value) {
    const auto target = parse_registry_path(path);
    if (!target) return fail("Unknown hive in: " + std::string(path));
    auto key = reg::Key::create(target->hive, target->subkey, reg::Access::Write);
    if (!key) return fail("Cannot open/create " + target->subkey + ": " + key.error().message);
    // Type and bytes go in as given, without convert_value_text, so nothing is lost or reshaped by
    // a trip through text.
    if (auto set = key->set_value(name, value.type, value.data); !set) {
        return fail("Set " + std::string(name) + ": " + set.error().message);
    }
    return {};
}

Result<void, std::string> delete_registry_value(std::string_view path, std::string_view name) {
    const auto target = parse_registry_path(path);
    if (!target) return fail("Unknown hive in: " + std::string(path));
    // Opened, not created as the setters do: deleting from a missing key must not bring that key
    // into being.
    auto key = reg::Key::open(target->hive, target->subkey, reg::Access::Write);
    if (!key) {
        // A missing key holds nothing to delete; a key that may not be written still holds the value.
        for (std::uint32_t code : kNotFoundCodes) {
            if (key.error().code == code) return {};
        }
        return fail("Delete " + std::string(name) + ": " + key.error().message);
    }
    auto removed = key->delete_value(name);
    if (removed) return {};
    // The key can exist without the value, so the same codes are checked again here. This is what
    // lets a second delete of the same value succeed.
    for (std::uint32_t code : kNotFoundCodes) {
        if (removed.error().code == code) return {};
    }
    return fail("Delete " + std::string(name) + ": " + removed.error().message);
}

std::vector<std::string> keys_along(std::string_view subkey) {
    // Must come before the loop and the empty test: "A\B\" would otherwise give "A\B" and then
    // "A\B\", the same key twice, and a lone "\" would count as a key.
    if (subkey.ends_with('\\')) subkey.remove_suffix(1);
    std::vector<std::string> keys;
    if (subkey.empty()) return keys;
    // Each separator found ends one prefix. For "A\B\C" they stand at 1 and 3, giving "A" and
    // "A\B"; the whole path has no separator after it and is added below the loop.
    for (std::size_t end = subkey.find('\\'); end != std::string_view::npos; end = subkey.find('\\', end + 1)) {
        keys.emplace_back(subkey.substr(0, end));
    }
    keys.emplace_back(subkey);
    return keys;
}

Result<void, std::string> remove_empty_keys(std::string_view path, std::size_t count) {
    const auto target = parse_registry_path(path);
    if (!target) return fail("Unknown hive in: " + std::string(path));
    const auto keys = keys_along(target->subkey);
    // The second bound makes a count larger than the path's depth stop at the topmost key. An
    // empty subkey gives no keys, so nothing is removed.
    for (std::size_t i = 0; i < count && i < keys.size(); ++i) {
        // Counts from the back, deepest first, because a parent cannot be empty while its child
        // exists. With "A\B\C" and count 2, this picks "A\B\C", then "A\B", and leaves "A" alone.
        const std::string& key = keys[keys.size() - 1 - i];
        const auto removed = reg::delete_key_if_empty(target->hive, key);
        if (!removed) {
            if (std::find(kNotFoundCodes.begin(), kNotFoundCodes.end(), removed.error().code) != kNotFoundCodes.end()) {
                // A missing child says nothing about its parent, which may still be there and
                // empty, so the walk goes on upwards.
                continue;
            }
            return fail("Remove key " + key + ": " + removed.error().message);
        }
        if (!*removed) break;
    }
    return {};
}

}  // namespace korvane::tweaks
