// No OS code: how deeply a JSON text nests, read before the text is parsed. The parser and the
// code that copies or prints a parsed value recurse once per level, so a text of a million "["
// would exhaust the stack or the memory of whoever reads it; texts deeper than their format
// needs are refused before they are parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvane::bridge {

// Whether no array or object in `text` lies more than `max_depth` levels deep (brackets inside
// strings do not count). Says nothing else about whether the text is JSON.
bool json_nesting_within(std::string_view text, std::size_t max_depth);

}  // namespace korvane::bridge
