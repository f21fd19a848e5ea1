// No OS code: matching running processes against the watched games.
#include "services/game_monitor/game_watch.h"

#include "core/text/lower_case.h"
#include "platform/utf16.h"

namespace korvane::services::game_monitor {
namespace {

std::string lower_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : korvane::text::lower_case_code_points(text)) platform::append_utf8(out, c);
    return out;
}

}  // namespace

std::string process_name(std::string_view executable_path) {
    // Windows paths separate with either slash.
    const std::size_t separator = executable_path.find_last_of("\\/");
    const std::string_view file_name =
        separator == std::string_view::npos ? executable_path : executable_path.substr(separator + 1);
    return lower_case(file_name);
}

GameWatch::GameWatch(const std::vector<std::string>& games) {
    for (const std::string& game : games) watched_.insert(lower_case(game));
}

std::optional<GameEvent> GameWatch::observe(const std::vector<platform::RunningProcess>& processes) {
    const platform::RunningProcess* found = nullptr;
    std::string found_name;
    for (const platform::RunningProcess& process : processes) {
        std::string name = process_name(process.exe_path);
        // A process whose path could not be read is nobody's game, even if the list holds "".
        if (!name.empty() && watched_.contains(name)) {
            found = &process;
            found_name = std::move(name);
            break;
        }
    }
    if (found != nullptr && !boosted_) {
        boosted_ = true;
        return GameStarted{std::move(found_name), found->pid};
    }
    if (found == nullptr && boosted_) {
        boosted_ = false;
        return GameStopped{};
    }
    return std::nullopt;
}

}  // namespace korvane::services::game_monitor
