// No OS code: plain substring replacement.
#include "core/text/replace_all.h"

namespace korvane::text {

// Builds the result in one pass, alternating the text between matches with `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(from, at);
        // Without a further match, npos - at reaches past the end, so substr clamps it to the
        // tail.
        out.append(text.substr(at, next - at));
        if (next == std::string_view::npos) return out;
        out.append(to);
        at = next + from.size();
    }
}

}  // namespace korvane::text
