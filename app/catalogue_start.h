// No OS code: the catalogue in use at start-up: the one compiled into the program, then the one
// an earlier refresh accepted and kept, when it still passes every check.
#pragma once

#include <optional>
#include <string>

namespace korvane::app {

// Installs the built-in catalogue (its keys become the only ones a catalogue may write) and takes
// up the kept one. Answers why the built-in catalogue could not be read (a broken build), or nothing.
std::optional<std::string> start_catalogue();

}  // namespace korvane::app
