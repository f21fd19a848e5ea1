// No OS code: the PowerShell command lines the runner's forms use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::powershell {

// Started by name, so the system's search finds Windows PowerShell.
inline constexpr std::string_view kProgram = "powershell";

// The main and unbounded forms run scripts with the execution policy bypassed.
inline std::vector<std::string> arguments_with_policy(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", std::string(script)};
}

// The bounded-wait form leaves the execution policy as the machine has it.
inline std::vector<std::string> arguments_without_policy(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-Command", std::string(script)};
}

}  // namespace korvane::powershell
