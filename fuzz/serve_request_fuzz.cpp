// No OS code: what serve mode reads from each request before answering it, as four lines: the
// Host header, the Origin header (absent when the line is missing), the token as given, and the
// request target. Host and Origin pass only for this server's own loopback names, the token only
// when it is the launch token, and only plain paths of embedded files are ever served.
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "shell/assets.h"
#include "shell/serve/request_checks.h"

namespace {

namespace serve = korvane::shell::serve;

constexpr int kPort = 8123;
constexpr std::string_view kToken = "Vf3kq0Zt9yPq2mB7xW4cR1nL8sD5hJ6a";

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

std::string_view take_line(std::string_view& rest, bool& had_line) {
    had_line = !rest.empty();
    const std::size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    return line;
}

bool served_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = korvane::fuzz::as_text(data, size);
    bool had_line = false;
    const std::string_view host = take_line(rest, had_line);
    const std::string_view origin_line = take_line(rest, had_line);
    const std::optional<std::string_view> origin = had_line ? std::optional(origin_line) : std::nullopt;
    const std::string_view token = take_line(rest, had_line);
    const std::string_view target = rest;

    if (serve::host_allowed(host, kPort)) {
        const std::string name = lower(host);
        FUZZ_CHECK(name == "127.0.0.1:8123" || name == "localhost:8123");
    }
    if (serve::origin_allowed(origin, kPort) && origin) {
        const std::string name = lower(*origin);
        FUZZ_CHECK(name == "http://127.0.0.1:8123" || name == "http://localhost:8123");
    }
    FUZZ_CHECK(serve::token_matches(token, kToken) == (token == kToken));
    FUZZ_CHECK(!serve::token_matches(token, ""));
    if (!token.empty()) FUZZ_CHECK(serve::token_matches(token, token));

    const std::string_view path = serve::target_path(target);
    FUZZ_CHECK(target.starts_with(path));
    FUZZ_CHECK(path.find_first_of("?#") == std::string_view::npos);
    if (const auto asset = korvane::shell::find_asset(path)) {
        FUZZ_CHECK(path == "/" || (path.size() > 1 && path.front() == '/'));
        for (const char c : path) FUZZ_CHECK(served_character(c));
        FUZZ_CHECK(path.find("//") == std::string_view::npos);
        FUZZ_CHECK(path.find("/./") == std::string_view::npos && path.find("/../") == std::string_view::npos);
        FUZZ_CHECK(!path.ends_with("/.") && !path.ends_with("/.."));
        FUZZ_CHECK(!asset->mime_type.empty());
    }
    return 0;
}
