// No OS code: whole-file reads, folder creation and atomic whole-file replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace korvane::platform {

// The file's bytes, unchanged (no text-mode translation). A missing file fails with code 2,
// a missing folder on the way with code 3, a folder in the file's place with code 5.
OsResult<std::string> read_whole_file(const std::filesystem::path& file);

// The refusals of read_regular_file, as the Win32 codes closest to them.
namespace file_error {
inline constexpr std::uint32_t kNotRegularFile = 222;  // ERROR_BAD_FILE_TYPE
inline constexpr std::uint32_t kTooLarge = 223;        // ERROR_FILE_TOO_LARGE

// "<path> is not a regular file (os error 222)", "<path> is larger than N bytes (os error 223)":
// the same words on both hosts.
OsError not_regular_file(const std::filesystem::path& file);
OsError too_large(const std::filesystem::path& file, std::size_t max_bytes);
}  // namespace file_error

// The bytes of a file a user named, which may be anything: refuses what is not a regular file
// (a folder, a pipe, a device) without waiting on it, "<path> is not a regular file" (code 222),
// and a file longer than `max_bytes` without reading more than max_bytes + 1 of it, "<path> is
// larger than <max_bytes> bytes" (code 223). Other failures as read_whole_file.
OsResult<std::string> read_regular_file(const std::filesystem::path& file, std::size_t max_bytes);

// Creates the folder and any missing parents; an existing folder is fine. A file in the way
// fails with code 183.
OsResult<void> create_folder_tree(const std::filesystem::path& folder);

// Replaces the file's whole content, creating the file when missing. The bytes are written to a
// temporary file beside it, flushed to disk and renamed over the target, so a crash or power
// loss at any moment leaves either the old content or the new, never a mix. On failure the
// temporary file is removed and the target is untouched.
OsResult<void> replace_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace korvane::platform
