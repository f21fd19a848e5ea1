// No OS code: strict readers that turn JSON values into typed values, by JSON kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/json.h"

namespace korvane::bridge {

// A reader's failure is its reason, e.g. "invalid type: string \"3\", expected u32".
template <class T>
using ReadResult = Result<T, std::string>;

// "string \"abc\"", "integer `-1`", "floating point `1.5`", "null", ...
std::string describe_json(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);
std::string missing_field(std::string_view key);

ReadResult<std::string> read_string(const Json& value);
// A string that names something to the system (a registry key or value, a tweak id, a startup
// entry): Windows ends such names at a NUL, so a name holding one would reach another key or
// value than the one it spells. Refused: "invalid value: a string holding a NUL character".
ReadResult<std::string> read_name(const Json& value);
ReadResult<bool> read_bool(const Json& value);
// Whole numbers written without fraction or exponent, 0..max. `name` is "u32" or "u64".
ReadResult<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name);
ReadResult<std::uint32_t> read_u32(const Json& value);
ReadResult<std::uint64_t> read_u64(const Json& value);
ReadResult<std::vector<std::string>> read_string_list(const Json& value);

// Reads every element of a JSON array with `read_item`; the first bad element refuses the list.
template <class T, class Reader>
ReadResult<std::vector<T>> read_list(const Json& value, Reader read_item) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    std::vector<T> items;
    items.reserve(value.size());
    for (const Json& element : value) {
        auto item = read_item(element);
        if (!item) return fail(std::move(item).error());
        items.push_back(std::move(item).value());
    }
    return items;
}

// The member `key` of an object, or null when absent.
const Json* find_member(const Json& object, std::string_view key);

}  // namespace korvane::bridge
