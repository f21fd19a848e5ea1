// No OS code: what every fuzzer shares: the input as text, split into parts, and a check that
// stops the run with a readable message when an invariant breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace korvane::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text before the first line feed and the text after it; the whole input and "" when there
// is none. Seed files put a selector (a command name, a reader's name) on their first line.
inline std::pair<std::string_view, std::string_view> first_line(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return {text, {}};
    return {text.substr(0, newline), text.substr(newline + 1)};
}

[[noreturn]] inline void broken(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

}  // namespace korvane::fuzz

// A broken invariant is a crash to libFuzzer, which then saves the input that caused it.
#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::korvane::fuzz::broken(#condition, __FILE__, __LINE__))
