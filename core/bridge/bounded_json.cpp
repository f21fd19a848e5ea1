// No OS code: the bounded JSON reader.
#include "core/bridge/bounded_json.h"

#include "core/bridge/json_depth.h"

namespace korvane::bridge {

std::string size_text(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = 1024 * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

Result<Json, JsonReadError> read_bounded_json(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.max_bytes) {
        return fail(JsonReadError{JsonRefusal::TooLarge, "is larger than " + size_text(limits.max_bytes)});
    }
    if (!json_nesting_within(text, limits.max_depth)) {
        return fail(JsonReadError{JsonRefusal::TooDeep,
                                  "nests deeper than " + std::to_string(limits.max_depth) + " levels"});
    }
    // The parser takes a NUL for the end of its input, so "{}\0junk" would pass as "{}".
    if (text.find('\0') != std::string_view::npos) return fail(JsonReadError{JsonRefusal::NotJson, "is not JSON"});
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return fail(JsonReadError{JsonRefusal::NotJson, "is not JSON"});
    return value;
}

}  // namespace korvane::bridge
