// No OS code: the one way a JSON text from outside the core becomes a value. Every such text (a
// web-service answer, a message from the page, a file the core keeps) is held to a size and a
// nesting depth that fit its format before it is parsed: the parser itself is iterative, but
// copying, comparing or printing a value recurses once per level, so a few hundred thousand "["
// that slipped through would exhaust the stack of whichever thread touched the value next.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/bridge/json.h"
#include "platform/result.h"

namespace korvane::bridge {

struct JsonLimits {
    std::size_t max_bytes;
    std::size_t max_depth;  // arrays and objects, the outermost counting as 1
};

// A message from the page or the command line: a few levels hold every command's arguments, and
// the largest legitimate one carries a selection file's text (1 MiB at most).
inline constexpr JsonLimits kBridgeMessageLimits{64 * 1024 * 1024, 32};

enum class JsonRefusal { TooLarge, TooDeep, NotJson };

struct JsonReadError {
    JsonRefusal kind;
    // Reads after the text's name: "the answer " + reason, e.g. "is larger than 1 MiB",
    // "nests deeper than 64 levels", "is not JSON".
    std::string reason;
};

// The parsed value, or why not: over `max_bytes`, deeper than `max_depth` (checked before
// parsing), or not one JSON text (trailing text, invalid UTF-8 and a raw NUL included).
Result<Json, JsonReadError> read_bounded_json(std::string_view text, JsonLimits limits);

// "1 MiB", "64 KiB", "1000 bytes": sizes as a refusal names them.
std::string size_text(std::size_t bytes);

}  // namespace korvane::bridge
