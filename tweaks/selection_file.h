// No OS code: selection files, the tweaks (and chosen options) that the page and the command
// line exchange:
//   {"format": "korvane-selection", "version": 1,
//    "tweaks": [{"id": "telemetry"}, {"id": "regional_language_preset", "option": "uk"}]}
// Reading is strict about the shape and ignores members it does not know. The text comes from
// anywhere (a file the user picked, standard input, the page), so its size and nesting are capped
// before it can cost more than a small file should.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.h"
#include "platform/result.h"

namespace korvane::tweaks {

inline constexpr std::string_view kSelectionFormat = "korvane-selection";
inline constexpr unsigned kSelectionVersion = 1;
// A selection of the whole catalogue is a few kilobytes.
inline constexpr std::size_t kSelectionFileCap = 1024 * 1024;
// The format itself nests three levels (document, list, item); the rest leaves room for members
// a later version may add.
inline constexpr std::size_t kSelectionMaxDepth = 32;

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
// Refused: text longer than kSelectionFileCap (before any of it is parsed), text that is not
// JSON, lists and objects nested deeper than kSelectionMaxDepth (as soon as the parser gets
// there), a duplicate member name in an object, an id listed twice. Whether an id is known is
// the caller's business.
Result<Selection, SelectionError> read_selection(std::string_view text);

// The file's text: two-space indented JSON ending with a new line.
std::string write_selection(const Selection& selection);

// "NAME:LINE: reason" or "NAME: reason".
std::string describe_selection_error(std::string_view file_name, const SelectionError& error);

// "NAME: <why the file could not be read>": larger than the cap, not a regular file (a folder,
// a pipe, a device), or the system's text.
std::string describe_read_failure(std::string_view file_name, const platform::OsError& error);

// Reads and checks the selection file at `file` (a regular file of at most kSelectionFileCap
// bytes; a pipe or device is refused without waiting on it). Refusals are the texts above, with
// `shown_name` as NAME.
Result<Selection, std::string> read_selection_file(const std::filesystem::path& file, std::string_view shown_name);

}  // namespace korvane::tweaks
