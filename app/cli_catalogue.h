// No OS code: the built-in tweak catalogue as the command line uses it: the catalogue.json that
// the page's build writes and the program embeds, less its hidden entries (the catalogue in use
// when the page has no cached one), with the page's rules for options and compatibility.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/json.h"
#include "platform/result.h"

namespace korvane::app {

class Catalogue {
public:
    // Tweak id to entry, in catalogue order.
    explicit Catalogue(Json entries) : entries_(std::move(entries)) {}

    const Json* find(const std::string& id) const;
    std::vector<std::string> ids() const;
    // The entry's name, or the id when the catalogue has none.
    std::string name(const std::string& id) const;
    const Json& entries() const { return entries_; }

private:
    Json entries_;
};

// A catalogue entry's member `key` when it is true / a string; false / "" otherwise.
bool entry_flag(const Json& entry, std::string_view key);
std::string entry_text(const Json& entry, std::string_view key);

// The embedded catalogue without its hidden entries.
Result<Catalogue, std::string> builtin_catalogue();

// Why `option` cannot be used with the entry ("it has no options", "it has no option ..."), or
// nothing when it can. No option is always usable: the first one applies.
std::optional<std::string> option_problem(const Json& entry, const std::optional<std::string>& option);

// The option in force: the one named when the entry has it, else its first; none without options.
std::optional<std::string> option_in_force(const Json& entry, const std::optional<std::string>& option);

// What is sent to the core for an apply: the entry with the option in force folded in (name and
// description extended; registry and scripts replaced where the option has them).
Json resolve_definition(const Json& entry, const std::optional<std::string>& option);

// What the compatibility test knows about this machine; until the system information answers,
// requirement-bound tweaks stay on offer.
struct MachineFacts {
    bool windows11 = true;
    bool nvidia = true;
};

// From a `get_system_info` answer: Windows 11 when the build at the start of "kernel_version" is
// 22000 or more (or the text does not start with a number); NVIDIA when "gpu_name" says so.
MachineFacts machine_facts(const Json& system_info);

// Why the entry is not compatible with this PC (disabled, deprecated, needs Windows 11 or an
// NVIDIA graphics card), or nothing when it is.
std::optional<std::string> incompatibility(const Json& entry, const MachineFacts& facts);

}  // namespace korvane::app
