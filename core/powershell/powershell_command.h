// No OS code: the PowerShell command lines the runner's forms use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::powershell {

// The platform layer resolves this name to Windows PowerShell by its full path (see
// platform/process.h), never through the search path.
inline constexpr std::string_view kProgram = "powershell";

// With its output redirected, Windows PowerShell writes in the console's OEM code page, which
// garbles every non-English text (user names in paths, localised error messages) for a reader
// that decodes UTF-8. This line, run ahead of every script, makes it write UTF-8 without a
// byte-order mark; where the console refuses, the script still runs. It has a line of its own,
// so the script's own first line is still a line's start (here-strings, comments).
inline constexpr std::string_view kUtf8OutputPrologue =
    "try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false } catch { }\n";

// The script as PowerShell is given it.
inline std::string with_prologue(std::string_view script) {
    std::string text(kUtf8OutputPrologue);
    text.append(script);
    return text;
}

// The caller's script inside a command-line script (for stand-ins that answer fixed scripts).
inline std::string_view without_prologue(std::string_view script) {
    if (script.starts_with(kUtf8OutputPrologue)) script.remove_prefix(kUtf8OutputPrologue.size());
    return script;
}

// The main and unbounded forms run scripts with the execution policy bypassed.
inline std::vector<std::string> arguments_with_policy(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", with_prologue(script)};
}

// The bounded-wait form leaves the execution policy as the machine has it.
inline std::vector<std::string> arguments_without_policy(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-Command", with_prologue(script)};
}

}  // namespace korvane::powershell
