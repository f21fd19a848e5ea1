// No OS code: the two registry operations every registry change of the core goes through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/result.h"

namespace korvane::tweaks {

// Sets `name` under the key at `path` from its text, converted by `type` ("String",
// "ExpandString", "DWord", "QWord", "Binary"). The key and its missing parents are created first,
// so a bad type or value text leaves the key in place. The error is the final message text.
Result<void, std::string> set_registry_value(std::string_view path, std::string_view name,
                                             std::string_view value, std::string_view type);

// Sets `name` under the key at `path` to exactly this type and these bytes (a value put back as
// it was found); the key is created as for set_registry_value. Errors read as its errors do.
Result<void, std::string> set_registry_value_exact(std::string_view path, std::string_view name,
                                                   const platform::registry::Value& value);

// Deletes `name` under the key at `path`. A key or value that is not there is success.
Result<void, std::string> delete_registry_value(std::string_view path, std::string_view name);

// The keys along a subkey path, from the hive's root down: "A", "A\B", "A\B\C" for "A\B\C". A
// trailing "\" names no key of its own.
std::vector<std::string> keys_along(std::string_view subkey);

// Removes the last `count` keys along the key at `path` (that key first, then its parent, ...),
// each only while it holds no value and no subkey; the first that still holds something stops it,
// since every key above holds that one. A key already gone is passed over. Never a hive's root.
Result<void, std::string> remove_empty_keys(std::string_view path, std::size_t count);

}  // namespace korvane::tweaks
