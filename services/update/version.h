// No OS code: release version numbers, compared as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::services::update {

// "MAJOR.MINOR.PATCH" and the like: one to four parts of ASCII digits separated by single dots,
// nothing else (no "v", no suffix, no sign, no white space); each part at most 999999999.
std::optional<std::vector<std::uint32_t>> parse_version(std::string_view text);

// Whether `candidate` is strictly higher than `current`, part by part as numbers ("0.1.100" is
// above "0.1.79"); missing parts count as 0, so "1.2" and "1.2.0" are the same version. False
// when either does not read as a version.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace korvane::services::update
