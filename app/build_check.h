// No OS code: the Windows build check that runs before anything else starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane::app {

inline constexpr std::uint32_t kFirstWindows10Build = 10240;

inline constexpr std::string_view kRefusalCaption = "Korvane \u2014 Unsupported Operating System";
inline constexpr std::string_view kRefusalText =
    "Korvane requires Windows 10 or Windows 11.\n\nPlease upgrade your operating system to continue.";

// The build text as an unsigned 32-bit decimal: one optional "+", digits only, nothing trimmed.
std::optional<std::uint32_t> parse_build_number(std::string_view text);

// Reads CurrentBuildNumber under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion; any failure
// to open, read or parse it counts as unsupported.
bool windows_build_supported();

}  // namespace korvane::app
