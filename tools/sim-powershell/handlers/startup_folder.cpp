// Simulated host only: the Startup-folder listing, from simulated shortcut files.
//
// A simulated shortcut is a file named "<name>.lnk" (any letter case) in one of the simulated
// Startup folders, holding UTF-8 text lines; the line "TargetPath=<path>" gives its target.
// A file without that line stands for a shortcut whose target cannot be read (empty target).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_root.h"
#include "services/startup_programs/scripts.h"
#include "tools/sim-powershell/handler.h"

namespace korvane::sim_powershell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTargetPrefix = "TargetPath=";

bool is_startup_folder_listing(std::string_view script) { return script == services::startup_programs::kStartupFolderScript; }

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string target_of(const fs::path& shortcut) {
    std::ifstream in(shortcut, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with(kTargetPrefix)) return line.substr(kTargetPrefix.size());
    }
    return {};
}

// Get-ChildItem -Filter *.lnk: the folder's shortcuts in NTFS order (names compared upper-cased).
std::vector<fs::path> shortcuts_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && upper(entry.path().extension().string()) == ".LNK") found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return upper(a.filename().string()) < upper(b.filename().string());
    });
    return found;
}

int list_startup_folders(std::string_view, std::ostream& out, std::ostream&) {
    const std::pair<fs::path, std::string_view> sources[] = {
        {platform::sim::user_startup_folder(), "Folder"},
        {platform::sim::common_startup_folder(), "FolderAll"},
    };
    for (const auto& [folder, hive] : sources) {
        for (const fs::path& shortcut : shortcuts_in(folder)) {
            out << shortcut.stem().string() << services::startup_programs::kFieldSeparator << target_of(shortcut)
                << services::startup_programs::kFieldSeparator << hive << '\n';
        }
    }
    return 0;
}

}  // namespace

void add_startup_folder_handlers(std::vector<Handler>& handlers) {
    handlers.push_back({"startup_folder", is_startup_folder_listing, list_startup_folders});
}

}  // namespace korvane::sim_powershell
