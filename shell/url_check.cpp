// No OS code: which addresses the page may hand to the desktop's default handler.
#include "shell/url_check.h"

#include <array>
#include <cctype>

namespace korvane::shell {
namespace {

// Explicit ranges keep the answer independent of the C locale.
bool ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// RFC 3986's unreserved and reserved characters, and "%" for escapes already present.
bool uri_char(char c) {
    if (ascii_alpha(c) || ascii_digit(c)) return true;
    constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=%";
    return kOthers.find(c) != std::string_view::npos;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// All refusals come before any rewriting: control characters first, then the scheme, then a
// missing host. An accepted address keeps its spelling except for the bytes escaped at the end.
Result<std::string, std::string> openable_url(std::string_view url) {
    for (const char c : url) {
        // Where char is signed, a byte from 0x80 up would compare as negative and be taken for a
        // control character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return fail(std::string(kUrlControlCharacters));
    }
    const auto colon = url.find(':');
    // An empty address has no colon, so the first test short-circuits before front() is called on
    // an empty view.
    if (colon == std::string_view::npos || colon == 0 || !ascii_alpha(url.front())) {
        return fail(std::string(kUrlSchemeRefused));
    }
    for (const char c : url.substr(0, colon)) {
        if (!ascii_alpha(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.') {
            return fail(std::string(kUrlSchemeRefused));
        }
    }
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") {
        return fail(std::string(kUrlSchemeRefused));
    }
    if (scheme == "http" || scheme == "https") {
        const std::string_view rest = url.substr(colon + 1);
        if (!rest.starts_with("//") || rest.size() == 2 || rest[2] == '/' || rest[2] == '?' || rest[2] == '#') {
            return fail(std::string(kUrlNoHost));
        }
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (const char c : url) {
        // "%" counts as a URI character, so "%20" passes unchanged instead of becoming "%2520".
        if (uri_char(c)) {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // Each other byte becomes three characters, high half first: a space (0x20) gives
            // "%20", and the two UTF-8 bytes C3 A9 give "%C3%A9".
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

}  // namespace korvane::shell
