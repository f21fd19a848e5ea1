// No OS code: whole-file reads, folder creation and atomic whole-file replacement.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// The file's bytes, unchanged (no text-mode translation). A missing file fails with code 2,
// a missing folder on the way with code 3, a folder in the file's place with code 5.
OsResult<std::string> read_whole_file(const std::filesystem::path& file);

// Creates the folder and any missing parents; an existing folder is fine. A file in the way
// fails with code 183.
OsResult<void> create_folder_tree(const std::filesystem::path& folder);

// Replaces the file's whole content, creating the file when missing. The bytes are written to a
// temporary file beside it, flushed to disk and renamed over the target, so a crash or power
// loss at any moment leaves either the old content or the new, never a mix. On failure the
// temporary file is removed and the target is untouched.
OsResult<void> replace_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace korvane::platform
