// No OS code: the programs Windows starts at sign-in, from the Run keys and the Startup folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/json.h"

namespace korvane::services::startup_programs {

// Where an entry lives: "HKCU", "HKLM", "Folder" (the user's Startup folder) or "FolderAll"
// (the common Startup folder).
struct StartupProgram {
    std::string name;
    std::string command;
    std::string hive;
    bool enabled = true;

    bool operator==(const StartupProgram&) const = default;
};

Json to_json(const StartupProgram& program);

// The StartupApproved value name of a Startup-folder entry listed as `name`: the shortcut's file
// name, extension included, as Windows names it.
std::string shortcut_value_name(std::string_view name);

// Every entry of the Run keys (the machine-wide one in both registry views) and both Startup
// folders, sorted by name (see sort_by_lower_case_name). Never fails: what cannot be read is
// left out.
std::vector<StartupProgram> list_startup_programs();

// The entries the Startup-folder script printed, one per line "name|||target|||hive" with each
// field trimmed; lines without exactly three fields or with an empty name are skipped. `enabled`
// is left true for the caller to decide.
std::vector<StartupProgram> read_folder_listing(std::string_view output);

// Stable sort by the full Unicode lower-case form of the name, compared byte by byte, so equal
// names keep the order in which they were found.
void sort_by_lower_case_name(std::vector<StartupProgram>& programs);

}  // namespace korvane::services::startup_programs
