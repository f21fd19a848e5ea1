// No OS code: selection files, the tweaks (and chosen options) that the page and the command
// line exchange:
//   {"format": "korvane-selection", "version": 1,
//    "tweaks": [{"id": "telemetry"}, {"id": "regional_language_preset", "option": "uk"}]}
// Reading is strict about the shape and ignores members it does not know.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace korvane::app {

inline constexpr std::string_view kSelectionFormat = "korvane-selection";
inline constexpr unsigned kSelectionVersion = 1;

struct SelectionItem {
    std::string id;
    std::optional<std::string> option;

    bool operator==(const SelectionItem&) const = default;
};

struct Selection {
    std::vector<SelectionItem> tweaks;

    bool operator==(const Selection&) const = default;
};

// Where and why a file is refused: `line` counts from 1 (0 when no line applies).
struct SelectionError {
    std::size_t line = 0;
    std::string reason;
};

// A JSON object with "format" exactly "korvane-selection", "version" the whole number 1 and
// "tweaks" a list of objects, each with a non-empty text "id" and, optionally, a text "option".
// Refused: text that is not JSON, a duplicate member name in an object, an id listed twice.
// Whether an id is known is the caller's business.
Result<Selection, SelectionError> read_selection(std::string_view text);

// The file's text: two-space indented JSON ending with a new line.
std::string write_selection(const Selection& selection);

// "FILE:LINE: reason" or "FILE: reason".
std::string describe_selection_error(std::string_view file_name, const SelectionError& error);

}  // namespace korvane::app
