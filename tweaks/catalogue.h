// No OS code: the tweak catalogue as the core reads it: tweak id to catalogue entry, in catalogue
// order, with the rules that pick an entry's option, fold it into the definition that is applied,
// and say whether this PC can take the entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/json.h"
#include "platform/result.h"

namespace korvane::tweaks {

class Catalogue {
public:
    Catalogue() : entries_(Json::object()) {}
    // Tweak id to entry, in catalogue order.
    explicit Catalogue(Json entries) : entries_(std::move(entries)) {}

    const Json* find(const std::string& id) const;
    std::vector<std::string> ids() const;
    // The entry's name, or the id when the catalogue has none.
    std::string name(const std::string& id) const;
    const Json& entries() const { return entries_; }
    // The entries the page and the command line offer: every one but the hidden ones.
    Json offered_entries() const;

private:
    Json entries_;
};

// A catalogue is a few hundred kilobytes that nest five levels deep.
inline constexpr std::size_t kCatalogueMaxBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kCatalogueMaxDepth = 16;

// A JSON object of tweak id to entry object. Refused: anything else, text past the caps above.
Result<Catalogue, std::string> parse_catalogue(std::string_view text);

// A catalogue entry's member `key` when it is true / a string; false / "" otherwise.
bool entry_flag(const Json& entry, std::string_view key);
std::string entry_text(const Json& entry, std::string_view key);

bool is_hidden(const Json& entry);
bool goes_first(const Json& entry);  // "always_first"
// Only System Restore takes back an entry with "undoable" false.
bool is_undoable(const Json& entry);
// Deprecated and marked for automatic restore: undone at launch when applied.
bool deprecated_for_restore(const Json& entry);
// The entry's "definition_version", 0 when absent or not a 32-bit whole number.
std::uint32_t definition_version_of(const Json& entry);

// Why `option` cannot be used with the entry ("it has no options", "it has no option ..."), or
// nothing when it can. No option is always usable: the first one applies.
std::optional<std::string> option_problem(const Json& entry, const std::optional<std::string>& option);

// The option in force: the one named when the entry has it, else its first; none without options.
std::optional<std::string> option_in_force(const Json& entry, const std::optional<std::string>& option);

// The definition applied for the entry: the option in force folded in (name and description
// extended; registry and scripts replaced where the option has them).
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

}  // namespace korvane::tweaks
