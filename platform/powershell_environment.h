// No OS code: the environment Windows PowerShell starts with. The core runs elevated, and what
// its own environment holds comes partly from the user's settings, which the user's ordinary
// programs may change (HKCU\Environment): a PSModulePath or PATH there would have elevated
// scripts load modules or programs that any program of the user planted. PowerShell therefore
// gets an environment built from the system's own facts, never this process's.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvane::platform {

// The system's folders and names the variables are made of (full paths, no trailing separator).
struct SystemFacts {
    std::string system_root;  // C:\Windows
    std::string program_files;
    std::string program_files_x86;
    std::string common_program_files;
    std::string common_program_files_x86;
    std::string program_data;
    std::string user_profile;
    std::string app_data;
    std::string local_app_data;
    std::string temp;
    std::string computer_name;
    std::string user_name;
    std::string processor_architecture;  // AMD64, ARM64, x86
    std::string processor_identifier;    // may be empty: then left out
    std::string processor_level;
    std::string processor_revision;
    unsigned number_of_processors = 1;
    char separator = '\\';  // between folder names in the paths below
};

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Windows PowerShell's module folders for all users and its own, and nothing from any profile:
// "<ProgramFiles>\WindowsPowerShell\Modules;<SystemRoot>\system32\WindowsPowerShell\v1.0\Modules".
std::string system_module_path(const SystemFacts& facts);

// SystemRoot, windir, SystemDrive, ComSpec, PATHEXT, Path (system folders only), PSModulePath
// (system_module_path), ProgramData, ProgramFiles and its relatives, TEMP, TMP, USERPROFILE,
// APPDATA, LOCALAPPDATA, COMPUTERNAME, USERNAME, PROCESSOR_*, NUMBER_OF_PROCESSORS, OS; in
// alphabetical order of name, letter case aside, as Windows keeps an environment block.
EnvironmentVariables powershell_environment(const SystemFacts& facts);

}  // namespace korvane::platform
