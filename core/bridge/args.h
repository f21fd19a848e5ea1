// No OS code: reading a command's arguments, all at once, with the refusal the page is shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/bridge/json.h"
#include "core/bridge/json_reader.h"

namespace korvane::bridge {

// What `read` gives for a JSON value once it accepts it.
template <class Reader>
using ReadValue = std::decay_t<decltype(std::declval<Reader&>()(std::declval<const Json&>()).value())>;

// Reads argument `key` with `read`; a missing key or a refusal becomes
// "invalid args `key` for command `command`: <reason>".
template <class Reader>
Result<ReadValue<Reader>, std::string> read_arg(const Json& args, std::string_view key, std::string_view command,
                                                Reader read) {
    const auto refuse = [&](const std::string& reason) {
        return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason;
    };
    const Json* member = find_member(args, key);
    if (member == nullptr) return fail(refuse(missing_field(key)));
    auto value = read(*member);
    if (!value) return fail(refuse(value.error()));
    return std::move(value).value();
}

// The kinds of argument a command declares for read_args.
template <class Reader>
struct RequiredField {
    using value_type = ReadValue<Reader>;
    std::string_view key;
    Reader read;
    Result<value_type, std::string> from(const Json& args, std::string_view command) const {
        return read_arg(args, key, command, read);
    }
};

template <class Reader>
struct OptionalField {
    using value_type = std::optional<ReadValue<Reader>>;
    std::string_view key;
    Reader read;
    Result<value_type, std::string> from(const Json& args, std::string_view command) const {
        const Json* given = find_member(args, key);
        if (given == nullptr || given->is_null()) return value_type();
        auto value = read_arg(args, key, command, read);
        if (!value) return fail(std::move(value).error());
        return value_type(std::move(value).value());
    }
};

template <class Reader>
struct DefaultedField {
    using value_type = ReadValue<Reader>;
    std::string_view key;
    Reader read;
    value_type fallback;
    Result<value_type, std::string> from(const Json& args, std::string_view command) const {
        if (find_member(args, key) == nullptr) return fallback;
        return read_arg(args, key, command, read);
    }
};

// Required: missing is refused.
template <class Reader>
RequiredField<Reader> field(std::string_view key, Reader read) {
    return {key, read};
}

// Absent or null: std::nullopt.
template <class Reader>
OptionalField<Reader> optional_field(std::string_view key, Reader read) {
    return {key, read};
}

// Absent: `fallback`. A null is read like any other value (and so refused by most readers).
template <class Reader, class T>
DefaultedField<Reader> field_or(std::string_view key, Reader read, T fallback) {
    return {key, read, ReadValue<Reader>(std::move(fallback))};
}

// Reads every field in the order given and answers them as a tuple, or the first refusal:
//   auto read = read_args(args, "set_startup_enabled", field("name", read_name), field("enabled", read_bool));
//   if (!read) return fail(std::move(read).error());
//   auto [name, enabled] = std::move(read).value();
template <class... Fields>
Result<std::tuple<typename Fields::value_type...>, std::string> read_args(const Json& args, std::string_view command,
                                                                          const Fields&... fields) {
    std::tuple<std::optional<typename Fields::value_type>...> slots;
    std::optional<std::string> refusal;
    const auto take = [&](const auto& field, auto& slot) {
        if (refusal) return;
        auto value = field.from(args, command);
        if (value) {
            slot.emplace(std::move(value).value());
        } else {
            refusal = std::move(value).error();
        }
    };
    std::apply([&](auto&... each) { (take(fields, each), ...); }, slots);
    if (refusal) return fail(std::move(*refusal));
    return std::apply(
        [](auto&... each) { return std::tuple<typename Fields::value_type...>(std::move(*each)...); }, slots);
}

}  // namespace korvane::bridge
