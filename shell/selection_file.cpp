// No OS code: reading and writing selection files for the native windows' dialogs.
#include "shell/selection_file.h"

#include "platform/files.h"

namespace korvane::shell {
namespace {

// Goes through the same describe_read_failure that read_selection_file uses, so an oversized write
// is worded by the same code as a failed read.
std::string too_large(const std::string& name) {
    return tweaks::describe_read_failure(name, platform::file_error::too_large(name, kSelectionFileCap));
}

std::string not_utf8(const std::string& name) { return name + ": the file is not UTF-8 text"; }

}  // namespace

std::string shown_file_name(const std::filesystem::path& file) {
    // u8string yields char8_t, which std::string does not accept directly, so the units are copied
    // one by one. A path ending in a separator has an empty last part and gives an empty name.
    const std::u8string name = file.filename().u8string();
    return std::string(name.begin(), name.end());
}

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        // The lead byte fixes the sequence length, its own payload bits and the smallest code
        // point that needs that length: 0xE2 gives length 3, payload 0x02 and least 0x800. A stray
        // continuation byte (0x80 to 0xBF) or a lead from 0xF8 up fits no pattern.
        if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, least = 0x80;
        else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, least = 0x800;
        else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, least = 0x10000;
        else return false;
        // Catches a sequence cut off by the end of the input before the loop below reads past it;
        // i is below the size here, so the subtraction cannot wrap.
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // C0 AF decodes to 0x2F, under its least of 0x80, so it is overlong; ED A0 80 decodes to
        // the surrogate 0xD800.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

Result<std::string, std::string> read_selection_file(const std::filesystem::path& file) {
    const std::string name = shown_file_name(file);
    auto bytes = platform::read_regular_file(file, kSelectionFileCap);
    if (!bytes) return fail(tweaks::describe_read_failure(name, bytes.error()));
    if (!is_utf8(*bytes)) return fail(not_utf8(name));
    return std::move(bytes).value();
}

Result<void, std::string> write_selection_file(const std::filesystem::path& file, std::string_view text) {
    const std::string name = shown_file_name(file);
    // Both checks precede the replacement, so refused text leaves an existing file as it was.
    if (text.size() > kSelectionFileCap) return fail(too_large(name));
    if (!is_utf8(text)) return fail(not_utf8(name));
    auto written = platform::replace_file_atomically(file, text);
    if (!written) return fail(name + ": the file cannot be written: " + written.error().message);
    return {};
}

}  // namespace korvane::shell
