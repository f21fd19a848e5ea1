// No OS code: the nesting check run before JSON texts from outside are parsed.
#include "core/bridge/json_depth.h"

namespace korvane::bridge {

// Walks the text once with a depth counter and two string flags, without recursion, and stops at
// the first bracket past the limit: with max_depth 2, "[[[" fails on the third.
bool json_nesting_within(std::string_view text, std::size_t max_depth) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > max_depth) return false;
                break;
            case ']':
            case '}':
                // A stray closer at depth 0 is ignored, since the unsigned counter would otherwise
                // wrap and miscount later brackets.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace korvane::bridge
