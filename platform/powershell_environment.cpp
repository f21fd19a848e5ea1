// No OS code: PowerShell's environment from the system's facts.
#include "platform/powershell_environment.h"

#include <algorithm>
#include <cctype>

namespace korvane::platform {
namespace {

// Joins the parts with the facts' own separator, so the same code serves both hosts. The first
// part may itself be a full path, as system32 is below; no separator is put before it or after the
// last part.
std::string env_path_of(const SystemFacts& facts, std::initializer_list<std::string_view> parts) {
    std::string path;
    for (const std::string_view part : parts) {
        if (!path.empty()) path += facts.separator;
        path += part;
    }
    return path;
}

std::string env_name_key(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

// The order counts: PowerShell searches module folders from left to right, so those shared by all
// users come before its own. The list separator is ";" whatever the folder separator is.
std::string system_module_path(const SystemFacts& facts) {
    return env_path_of(facts, {facts.program_files, "WindowsPowerShell", "Modules"}) + ";" +
           env_path_of(facts, {facts.system_root, "system32", "WindowsPowerShell", "v1.0", "Modules"});
}

EnvironmentVariables powershell_environment(const SystemFacts& facts) {
    const std::string system32 = env_path_of(facts, {facts.system_root, "system32"});
    // "C:" from "C:\Windows"; a root without a drive letter (the simulated host's) has none.
    const std::string drive =
        facts.system_root.size() >= 2 && facts.system_root[1] == ':' ? facts.system_root.substr(0, 2) : std::string();
    // For C:\Windows this gives
    // "C:\Windows\system32;C:\Windows;C:\Windows\system32\Wbem;C:\Windows\system32\WindowsPowerShell\v1.0\".
    // Only the last entry ends in a separator.
    const std::string path = system32 + ";" + facts.system_root + ";" + env_path_of(facts, {system32, "Wbem"}) + ";" +
                             env_path_of(facts, {system32, "WindowsPowerShell", "v1.0"}) + facts.separator;
    // The order written here does not matter, since the list is sorted before it is returned.
    // Several names share one fact: TEMP and TMP, SystemRoot and windir, ProgramFiles and
    // ProgramW6432.
    EnvironmentVariables variables = {
        {"APPDATA", facts.app_data},
        {"CommonProgramFiles", facts.common_program_files},
        {"CommonProgramFiles(x86)", facts.common_program_files_x86},
        {"CommonProgramW6432", facts.common_program_files},
        {"COMPUTERNAME", facts.computer_name},
        {"ComSpec", env_path_of(facts, {system32, "cmd.exe"})},
        {"LOCALAPPDATA", facts.local_app_data},
        {"NUMBER_OF_PROCESSORS", std::to_string(facts.number_of_processors)},
        {"OS", "Windows_NT"},
        {"Path", path},
        {"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
        {"PROCESSOR_ARCHITECTURE", facts.processor_architecture},
        {"PROCESSOR_IDENTIFIER", facts.processor_identifier},
        {"PROCESSOR_LEVEL", facts.processor_level},
        {"PROCESSOR_REVISION", facts.processor_revision},
        {"ProgramData", facts.program_data},
        {"ProgramFiles", facts.program_files},
        {"ProgramFiles(x86)", facts.program_files_x86},
        {"ProgramW6432", facts.program_files},
        {"PSModulePath", system_module_path(facts)},
        {"SystemDrive", drive},
        {"SystemRoot", facts.system_root},
        {"TEMP", facts.temp},
        {"TMP", facts.temp},
        {"USERNAME", facts.user_name},
        {"USERPROFILE", facts.user_profile},
        {"windir", facts.system_root},
    };
    // A fact the system would not give leaves its variable out rather than set empty.
    std::erase_if(variables, [](const auto& variable) { return variable.second.empty(); });
    // Comparing upper-cased copies puts "Path" before "PATHEXT"; plain byte order would reverse
    // them, as "T" sorts before "t". The names themselves keep their spelling.
    std::stable_sort(variables.begin(), variables.end(),
                     [](const auto& a, const auto& b) { return env_name_key(a.first) < env_name_key(b.first); });
    return variables;
}

}  // namespace korvane::platform
