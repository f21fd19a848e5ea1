// No OS code: reads the base board out of a raw SMBIOS structure table.
#include <cstddef>

#include "platform/hardware_names.h"

namespace korvane::platform {
namespace {

constexpr std::uint8_t kBaseBoardType = 2;
constexpr std::uint8_t kEndOfTableType = 127;
constexpr std::size_t kHeaderBytes = 4;  // type, length, handle (2)
constexpr std::size_t kManufacturerOffset = 4;
constexpr std::size_t kProductOffset = 5;

// The strings of one structure follow its formatted area, each NUL-terminated, the set ended by
// a second NUL. Answers the offset just past the set, or nullopt when the table ends first.
std::optional<std::size_t> end_of_strings(std::span<const std::uint8_t> table, std::size_t start) {
    for (std::size_t at = start; at + 1 < table.size(); ++at) {
        if (table[at] == 0 && table[at + 1] == 0) return at + 2;
    }
    return std::nullopt;
}

std::string string_number(std::span<const std::uint8_t> table, std::size_t start, std::size_t end, std::uint8_t n) {
    if (n == 0) return {};
    std::size_t at = start;
    for (std::uint8_t i = 1; at < end; ++i) {
        std::size_t stop = at;
        while (stop < end && table[stop] != 0) ++stop;
        if (stop == at) return {};  // the empty string that ends the set
        if (i == n) return std::string(reinterpret_cast<const char*>(table.data() + at), stop - at);
        at = stop + 1;
    }
    return {};
}

}  // namespace

std::optional<BaseBoardNames> base_board_from_smbios(std::span<const std::uint8_t> table) {
    std::size_t at = 0;
    while (at + kHeaderBytes <= table.size()) {
        const std::uint8_t type = table[at];
        const std::uint8_t length = table[at + 1];
        if (length < kHeaderBytes || at + length > table.size()) return std::nullopt;
        const auto next = end_of_strings(table, at + length);
        if (!next) return std::nullopt;
        if (type == kBaseBoardType && length > kProductOffset) {
            return BaseBoardNames{string_number(table, at + length, *next, table[at + kManufacturerOffset]),
                                  string_number(table, at + length, *next, table[at + kProductOffset])};
        }
        if (type == kEndOfTableType) return std::nullopt;
        at = *next;
    }
    return std::nullopt;
}

}  // namespace korvane::platform
