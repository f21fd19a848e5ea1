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

// The refusals of read_regular_file and of the link-refusing functions below, as the Win32 codes
// closest to them.
namespace file_error {
inline constexpr std::uint32_t kNotRegularFile = 222;  // ERROR_BAD_FILE_TYPE
inline constexpr std::uint32_t kTooLarge = 223;        // ERROR_FILE_TOO_LARGE
inline constexpr std::uint32_t kLink = 4395;           // ERROR_REPARSE_POINT_ENCOUNTERED

// "<path> is not a regular file (os error 222)", "<path> is larger than N bytes (os error 223)",
// "<path> is a link (a symbolic link or junction) and is not followed (os error 4395)": the same
// words on both hosts.
OsError not_regular_file(const std::filesystem::path& file);
OsError too_large(const std::filesystem::path& file, std::size_t max_bytes);
OsError link(const std::filesystem::path& path);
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
// temporary file beside it (a random name, created only when nothing has that name, never through
// a link), flushed to disk and renamed over the target, so a crash or power loss at any moment
// leaves either the old content or the new, never a mix. On failure the temporary file is removed
// and the target is untouched.
OsResult<void> replace_file_atomically(const std::filesystem::path& file, std::string_view bytes);

// File work in a folder that a less privileged program may change: the elevated core's own
// folder in the user's profile. Another program of the user can replace that folder, or a file in
// it, with a link (a symbolic link, or on Windows a junction or other reparse point) to a place
// the user may not write, and have the elevated core write there for it. These functions never
// go through such a link: the folder itself and the file in it must be what they say, not links;
// a link fails with file_error::link. The folders above the last one are taken as they are (they
// are the profile's own, named by the system). Each call opens the folder once and works inside
// that opened folder, so a folder swapped for a link meanwhile changes nothing: the simulated host
// works relative to a descriptor opened with O_NOFOLLOW, Windows holds the opened folder without
// delete sharing so that it can be neither renamed nor replaced until the call ends.

// create_folder_tree, then refuses a folder that is a link.
OsResult<void> create_unlinked_folder(const std::filesystem::path& folder);

// The file's bytes, as read_regular_file (at most `max_bytes`; not a regular file: code 222),
// refusing a link in the file's place or the folder's. A missing file fails with code 2, a
// missing folder with code 3.
OsResult<std::string> read_unlinked_file(const std::filesystem::path& file, std::size_t max_bytes);

// replace_file_atomically, refusing a link in the folder's place. A link in the file's place is
// replaced as a name (the rename takes the link's place); what it pointed to is not touched.
OsResult<void> replace_unlinked_file(const std::filesystem::path& file, std::string_view bytes);

// Moves a file that will not read (a damaged record) out of the way, beside itself, to
// <prefix><16 random hex digits><suffix>, and answers the new path. The new name is one nobody
// can guess in advance and is taken only when nothing has it (never replacing a file, whatever
// another program put there); a link in the file's place is moved as the link itself. Refuses a
// link in the folder's place. Missing file: code 2.
OsResult<std::filesystem::path> set_aside_file(const std::filesystem::path& file, std::string_view prefix,
                                               std::string_view suffix);

// `count` random bytes as lower-case hex, from platform::fill_random. For names that must not be
// guessable; fails only when the system's random source does.
OsResult<std::string> random_hex(std::size_t count);

}  // namespace korvane::platform
