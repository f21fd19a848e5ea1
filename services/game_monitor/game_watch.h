// No OS code: what one game monitor decides from each look at the running processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/system_reader.h"

namespace korvane::services::game_monitor {

struct GameStarted {
    std::string name;  // the executable's file name, lower-cased
    std::uint32_t pid = 0;
};
struct GameStopped {};
using GameEvent = std::variant<GameStarted, GameStopped>;

// The last component of an executable path, lower-cased (full Unicode mapping); empty for an
// empty path.
std::string process_name(std::string_view executable_path);

// Tracks one game at a time: a start when a watched game is first seen, a stop once no
// watched game runs at all. Further games starting or ending meanwhile send nothing.
class GameWatch {
public:
    explicit GameWatch(const std::vector<std::string>& games);

    // The event one snapshot of the process table calls for, if any. Among several running
    // watched games the first in the snapshot's order is the one reported. Processes are
    // matched by their executable path, never by another name.
    std::optional<GameEvent> observe(const std::vector<platform::RunningProcess>& processes);

private:
    std::unordered_set<std::string> watched_;
    bool boosted_ = false;
};

}  // namespace korvane::services::game_monitor
