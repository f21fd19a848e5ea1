// No OS code: which addresses the page may hand to the desktop's default handler.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::shell {

inline constexpr std::string_view kUrlSchemeRefused = "Only http, https, mailto and tel addresses can be opened.";
inline constexpr std::string_view kUrlControlCharacters = "The address contains control characters.";
inline constexpr std::string_view kUrlNoHost = "The web address has no host.";

// The address to open, or the refusal text. The scheme (letters, digits, "+", "-", "." up to the
// first ":") must be http, https, mailto or tel, in any case; http and https need "//" and a
// host. Control characters refuse the address. Every other byte outside the characters a URL
// may hold (space, quotes, angle brackets, non-ASCII, ...) is percent-encoded, so the handler's
// command line never receives a character that could end the address early.
Result<std::string, std::string> openable_url(std::string_view url);

}  // namespace korvane::shell
