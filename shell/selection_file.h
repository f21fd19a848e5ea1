// No OS code: the files behind the page's "Export selection" and "Import selection" in the native
// windows. The window's dialog picks the path; these read and write the file. A selection file
// is small UTF-8 text; anything else is refused before it reaches the page or the disk.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tweaks/selection_file.h"

namespace korvane::shell {

// The reader's own cap, so that nothing is written that it would refuse.
inline constexpr std::size_t kSelectionFileCap = tweaks::kSelectionFileCap;

// The name the user sees for a path: its last part, as UTF-8.
std::string shown_file_name(const std::filesystem::path& file);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool is_utf8(std::string_view bytes);

// The file's text. Refused, with "<name>: <reason>": a file that cannot be read, one larger
// than the cap, one that is not a regular file (a pipe or device is refused without waiting on
// it), one that is not UTF-8.
Result<std::string, std::string> read_selection_file(const std::filesystem::path& file);

// Replaces the file's content with `text` (whole, never half-written). Refused as above: text
// larger than the cap or not UTF-8 (nothing is written), a file that cannot be written.
Result<void, std::string> write_selection_file(const std::filesystem::path& file, std::string_view text);

}  // namespace korvane::shell
