// No OS code: strict JSON readers.
#include "core/bridge/json_reader.h"

#include <limits>

namespace korvane::bridge {

// Turns JSON values into C++ ones without coercion: the scalar readers test the JSON kind, then
// any range, and answer a refusal text on a mismatch. invalid_type words a wrong kind through
// describe_json, and read_arg puts the argument's name in front. find_member fetches the value to
// read.
std::string describe_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        // The replace handler matters: by default dump throws on invalid UTF-8, which would turn a
        // refusal into an exception.
        case Json::value_t::string: return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::number_unsigned:
        case Json::value_t::number_integer: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

ReadResult<std::string> read_string(const Json& value) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return value.get<std::string>();
}

ReadResult<std::string> read_name(const Json& value) {
    auto text = read_string(value);
    // A refusal from read_string skips this test and is returned unchanged below.
    if (text && text->find('\0') != std::string::npos) {
        return fail(std::string("invalid value: a string holding a NUL character"));
    }
    return text;
}

ReadResult<bool> read_bool(const Json& value) {
    if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

ReadResult<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name) {
    // The JSON kind decides, never the value: 30.0 and 3e1 are floating point and refused.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max) {
            return fail("invalid value: integer `" + value.dump() + "`, expected " + std::string(name));
        }
        return number;
    }
    // Parsed text lands here only with a minus sign, so -5 is refused as out of range.
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number == 0) return std::uint64_t{0};  // "-0"
        return fail("invalid value: integer `" + value.dump() + "`, expected " + std::string(name));
    }
    return fail(invalid_type(value, name));
}

ReadResult<std::uint32_t> read_u32(const Json& value) {
    auto number = read_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!number) return fail(std::move(number).error());
    // Lossless, because 4294967296 and above were refused against the maximum.
    return static_cast<std::uint32_t>(*number);
}

ReadResult<std::uint64_t> read_u64(const Json& value) {
    // An integer above this maximum is parsed as floating point, so it is refused by kind.
    return read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64");
}

ReadResult<std::vector<std::string>> read_string_list(const Json& value) {
    return read_list<std::string>(value, read_string);
}

const Json* find_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    // Points into `object`, so it must not outlive it. A member holding null gives a non-null
    // pointer, which lets field_or tell null from absent.
    return it == object.end() ? nullptr : &*it;
}

}  // namespace korvane::bridge
