// No OS code: the PowerShell command lines the runner's forms use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::powershell {

// The platform layer resolves this name to Windows PowerShell by its full path (see
// platform/process.h), never through the search path.
inline constexpr std::string_view kProgram = "powershell";

// Two lines run ahead of every script, each on a line of its own, so that the script's own first
// line is still a line's start (here-strings, comments).
//
// The module path: Windows PowerShell builds $env:PSModulePath at its start from the variable it
// was given and from the user's own settings: it puts the user's
// Documents\WindowsPowerShell\Modules in front unless the user's environment (HKCU\Environment, which any program of the
// user may write) defines PSModulePath, and then takes that definition. Either way a module the
// user's programs planted would be auto-loaded into an elevated script in place of the system's.
// The elevated core's scripts search the system's module folders alone; ProgramFiles and
// SystemRoot come from the environment the core built (platform/powershell_environment.h).
//
// The output encoding: with its output redirected, Windows PowerShell writes in the console's OEM
// code page, which garbles every non-English text (user names in paths, localised error messages)
// for a reader that decodes UTF-8. The second line makes it write UTF-8 without a byte-order
// mark; where the console refuses, the script still runs.
inline constexpr std::string_view kScriptPrologue =
    "$env:PSModulePath = \"$env:ProgramFiles\\WindowsPowerShell\\Modules;"
    "$env:SystemRoot\\system32\\WindowsPowerShell\\v1.0\\Modules\"\n"
    "try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false } catch { }\n";

// The script as PowerShell is given it.
inline std::string with_prologue(std::string_view script) {
    std::string text(kScriptPrologue);
    text.append(script);
    return text;
}

// The caller's script inside a command-line script (for stand-ins that answer fixed scripts).
inline std::string_view without_prologue(std::string_view script) {
    if (script.starts_with(kScriptPrologue)) script.remove_prefix(kScriptPrologue.size());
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
