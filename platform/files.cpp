// No OS code: the refusals of read_regular_file, worded once for both hosts.
#include "platform/files.h"

namespace korvane::platform::file_error {
namespace {

std::string shown(const std::filesystem::path& file) {
    const std::u8string text = file.u8string();
    return std::string(text.begin(), text.end());
}

std::string suffix(std::uint32_t code) { return " (os error " + std::to_string(code) + ")"; }

}  // namespace

OsError not_regular_file(const std::filesystem::path& file) {
    return OsError{kNotRegularFile, shown(file) + " is not a regular file" + suffix(kNotRegularFile)};
}

OsError too_large(const std::filesystem::path& file, std::size_t max_bytes) {
    return OsError{kTooLarge, shown(file) + " is larger than " + std::to_string(max_bytes) + " bytes" + suffix(kTooLarge)};
}

}  // namespace korvane::platform::file_error
