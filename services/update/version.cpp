// No OS code: release version numbers, compared as numbers.
#include "services/update/version.h"

#include <algorithm>

namespace korvane::services::update {
namespace {

constexpr std::size_t kMaxParts = 4;
// Nine digits reach at most 999999999, which fits 32 bits; ten could pass 4294967295 and wrap.
constexpr std::size_t kMaxPartDigits = 9;

}  // namespace

// Cuts one part off the front per round: "1.2.10" gives 1, then 2, then 10 when no dot is left.
std::optional<std::vector<std::uint32_t>> parse_version(std::string_view text) {
    std::vector<std::uint32_t> parts;
    while (true) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // An empty part covers empty text, a leading or trailing dot and two dots in a row.
        if (part.empty() || part.size() > kMaxPartDigits) return std::nullopt;
        std::uint32_t value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        parts.push_back(value);
        if (parts.size() > kMaxParts) return std::nullopt;
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    auto newer = parse_version(candidate);
    auto running = parse_version(current);
    if (!newer || !running) return false;
    // Vectors compare part by part, but a longer one beats its own prefix; without the padding
    // {1,2,0} would rank above {1,2}.
    const std::size_t length = std::max(newer->size(), running->size());
    newer->resize(length, 0);
    running->resize(length, 0);
    return *newer > *running;
}

}  // namespace korvane::services::update
