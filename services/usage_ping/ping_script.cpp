// No OS code: the ping script's fixed text.
#include "services/usage_ping/ping_script.h"

#include <array>

namespace korvane::services::usage_ping {
namespace {

constexpr std::string_view kBeforeUri = "try { Invoke-RestMethod -Method POST -Uri ";
constexpr std::string_view kBeforeBody = " -ContentType 'application/json' -Body ";
constexpr std::string_view kAfterBody = " -TimeoutSec 10 | Out-Null } catch { }";

// The characters PowerShell takes as a single quote: the apostrophe and U+2018..U+201B.
constexpr std::array<std::string_view, 5> kSingleQuotes{"'", "\u2018", "\u2019", "\u201A", "\u201B"};

// The length in bytes of the single quote at the front of `text`, or 0.
std::size_t single_quote_at(std::string_view text) {
    for (const std::string_view quote : kSingleQuotes) {
        if (text.starts_with(quote)) return quote.size();
    }
    return 0;
}

std::string single_quoted(std::string_view text) { return "'" + single_quoted_content(text) + "'"; }

// Reads a single-quoted string at the front of `rest` and moves past it. Inside, two quotes in a
// row stand for the second of them; a lone quote ends the string.
std::optional<std::string> take_single_quoted(std::string_view& rest) {
    std::size_t quote = single_quote_at(rest);
    if (quote == 0) return std::nullopt;
    rest.remove_prefix(quote);
    std::string content;
    while (!rest.empty()) {
        quote = single_quote_at(rest);
        if (quote == 0) {
            content.push_back(rest.front());
            rest.remove_prefix(1);
            continue;
        }
        const std::size_t second = single_quote_at(rest.substr(quote));
        if (second == 0) {
            rest.remove_prefix(quote);
            return content;
        }
        content.append(rest.substr(quote, second));
        rest.remove_prefix(quote + second);
    }
    return std::nullopt;  // never closed
}

bool take_literal(std::string_view& rest, std::string_view literal) {
    if (!rest.starts_with(literal)) return false;
    rest.remove_prefix(literal.size());
    return true;
}

}  // namespace

std::string single_quoted_content(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t quote = single_quote_at(text);
        if (quote == 0) {
            out.push_back(text.front());
            text.remove_prefix(1);
            continue;
        }
        out.append(text.substr(0, quote)).append(text.substr(0, quote));
        text.remove_prefix(quote);
    }
    return out;
}

std::string ping_script(std::string_view service_url, std::string_view body) {
    return std::string(kBeforeUri) + single_quoted(std::string(service_url) + std::string(kTelemetryEndpoint)) +
           std::string(kBeforeBody) + single_quoted(body) + std::string(kAfterBody);
}

std::optional<PingRequest> read_ping_script(std::string_view script) {
    std::string_view rest = script;
    if (!take_literal(rest, kBeforeUri)) return std::nullopt;
    auto uri = take_single_quoted(rest);
    if (!uri || !take_literal(rest, kBeforeBody)) return std::nullopt;
    auto body = take_single_quoted(rest);
    if (!body || rest != kAfterBody) return std::nullopt;
    return PingRequest{std::move(*uri), std::move(*body)};
}

}  // namespace korvane::services::usage_ping
