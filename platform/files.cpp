// No OS code: the refusals of the file functions, worded once for both hosts; random names.
#include "platform/files.h"

#include <array>
#include <vector>

#include "platform/random_bytes.h"

namespace korvane::platform::file_error {
namespace {

// Builds the refusal errors both hosts return, and turns random bytes into hex text. Each error
// carries its code twice, as the number in the OsError and through suffix at the end of the
// message, both from the same constant.
std::string shown(const std::filesystem::path& file) {
    // u8string gives UTF-8 whatever the host's own path encoding, but as char8_t, so the bytes are
    // copied into a plain string.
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

OsError link(const std::filesystem::path& path) {
    return OsError{kLink, shown(path) + " is a link (a symbolic link or junction) and is not followed" + suffix(kLink)};
}

}  // namespace korvane::platform::file_error

namespace korvane::platform {

OsResult<std::string> random_hex(std::size_t count) {
    std::vector<std::byte> bytes(count);
    // Returning here keeps the zero-filled buffer from being passed off as random digits.
    if (auto filled = fill_random(bytes); !filled) return fail(std::move(filled).error());
    static constexpr std::array<char, 16> kDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string text;
    text.reserve(count * 2);
    for (const std::byte b : bytes) {
        const auto value = std::to_integer<unsigned>(b);
        // High half first: 0x3f gives 3, then 15, so "3f". A leading zero is kept, so the text is
        // exactly count * 2 long.
        text.push_back(kDigits[value >> 4]);
        text.push_back(kDigits[value & 0xF]);
    }
    return text;
}

}  // namespace korvane::platform
