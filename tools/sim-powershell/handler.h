// Simulated host only: one group of fixed core scripts that the PowerShell stand-in answers.
#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

namespace korvane::sim_powershell {

struct Handler {
    const char* name;
    // True when `script` is one of the core's fixed scripts this handler answers.
    bool (*matches)(std::string_view script);
    // Writes what PowerShell would print and answers its exit code.
    int (*run)(std::string_view script, std::ostream& out, std::ostream& err);
};

// Each service's file adds its handlers here.
void add_explorer_handlers(std::vector<Handler>& handlers);
void add_restore_point_handlers(std::vector<Handler>& handlers);
void add_startup_folder_handlers(std::vector<Handler>& handlers);
void add_hardware_name_handlers(std::vector<Handler>& handlers);
void add_maintenance_handlers(std::vector<Handler>& handlers);

}  // namespace korvane::sim_powershell
