// No OS code: catalogue entries and their options.
#include "tweaks/catalogue.h"

#include <algorithm>

#include "core/bridge/bounded_json.h"
#include "core/bridge/json_reader.h"

namespace korvane::tweaks {
namespace {

// Reads tweak entries out of catalogue JSON and answers questions about them. parse_catalogue
// checks the overall shape once, and the entry helpers then read single members tolerantly, giving
// a default where a member is missing or of the wrong type. Choosing an option goes through
// option_in_force, whose answer resolve_definition folds into a copy of the entry. Compatibility
// is a separate path: machine_facts reduces the system information to two flags, and
// incompatibility tests an entry against them.
constexpr unsigned kWindows11FirstBuild = 22000;

// Absent, non-array and empty options all give null, so a caller that gets a pointer may take the
// first element.
const Json* options_of(const Json& entry) {
    const Json* options = bridge::find_member(entry, "options");
    return options != nullptr && options->is_array() && !options->empty() ? options : nullptr;
}

// The first option with a matching id wins. The pointer leads into the entry and lasts no longer
// than it.
const Json* option_named(const Json& entry, const std::string& id) {
    const Json* options = options_of(entry);
    if (options == nullptr) return nullptr;
    for (const Json& option : *options) {
        if (entry_text(option, "id") == id) return &option;
    }
    return nullptr;
}

}  // namespace

// The number 1 or the text "true" counts as false; a JSON true is required.
bool entry_flag(const Json& entry, std::string_view key) {
    const Json* member = bridge::find_member(entry, key);
    return member != nullptr && member->is_boolean() && member->get<bool>();
}

std::string entry_text(const Json& entry, std::string_view key) {
    const Json* member = bridge::find_member(entry, key);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

// The pointer leads into this catalogue's own JSON, so the catalogue has to outlive its use.
const Json* Catalogue::find(const std::string& id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : &*found;
}

std::vector<std::string> Catalogue::ids() const {
    std::vector<std::string> ids;
    for (const auto& [id, entry] : entries_.items()) ids.push_back(id);
    return ids;
}

std::string Catalogue::name(const std::string& id) const {
    const Json* entry = find(id);
    if (entry == nullptr) return id;
    const std::string name = entry_text(*entry, "name");
    return name.empty() ? id : name;
}

Json Catalogue::offered_entries() const {
    Json offered = Json::object();
    for (const auto& [id, entry] : entries_.items()) {
        if (!is_hidden(entry)) offered[id] = entry;
    }
    return offered;
}

Result<Catalogue, std::string> parse_catalogue(std::string_view text) {
    auto read = bridge::read_bounded_json(text, {kCatalogueMaxBytes, kCatalogueMaxDepth});
    // Text that is not JSON at all falls through to the next line and shares its message; other
    // refusals, such as a passed cap, carry the reader's own reason.
    if (!read && read.error().kind != bridge::JsonRefusal::NotJson) return fail("the catalogue " + read.error().reason);
    if (!read || !read->is_object()) return fail(std::string("the catalogue is not a JSON object"));
    Json all = std::move(read).value();
    for (const auto& [id, entry] : all.items()) {
        if (!entry.is_object()) return fail("the catalogue's entry \"" + id + "\" is not an object");
        // Ids become registry value names in the applied-state store, where an empty name means
        // the key's default value and a NUL would end the name early.
        if (id.empty() || id.find('\0') != std::string::npos) return fail(std::string("the catalogue has an entry without a usable id"));
    }
    return Catalogue(std::move(all));
}

bool is_hidden(const Json& entry) { return entry_flag(entry, "hidden"); }

bool goes_first(const Json& entry) { return entry_flag(entry, "always_first"); }

// The default is the reverse of entry_flag's: a missing or non-boolean member leaves the entry
// undoable.
bool is_undoable(const Json& entry) {
    const Json* member = bridge::find_member(entry, "undoable");
    return member == nullptr || !member->is_boolean() || member->get<bool>();
}

bool deprecated_for_restore(const Json& entry) {
    return entry_flag(entry, "deprecated") && entry_flag(entry, "auto_restore_deprecated");
}

std::uint32_t definition_version_of(const Json& entry) {
    const Json* version = bridge::find_member(entry, "definition_version");
    if (version == nullptr || !version->is_number_unsigned()) return 0;
    const auto value = version->get<std::uint64_t>();
    // A larger number becomes 0 instead of being cut to 32 bits, which would turn 4294967297 into
    // version 1.
    return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}

std::optional<std::string> option_problem(const Json& entry, const std::optional<std::string>& option) {
    if (!option) return std::nullopt;
    const Json* options = options_of(entry);
    if (options == nullptr) return "it has no options, so \"" + *option + "\" cannot be chosen";
    if (option_named(entry, *option) != nullptr) return std::nullopt;
    // For options "low" and "high" and a request for "mid", the list in the message reads "low,
    // high".
    std::string known;
    for (const Json& each : *options) {
        if (!known.empty()) known += ", ";
        known += entry_text(each, "id");
    }
    return "it has no option \"" + *option + "\" (its options: " + known + ")";
}

// An unknown option quietly gives the first one here, so a caller that wants it refused has to ask
// option_problem beforehand.
std::optional<std::string> option_in_force(const Json& entry, const std::optional<std::string>& option) {
    const Json* options = options_of(entry);
    if (options == nullptr) return std::nullopt;
    if (option && option_named(entry, *option) != nullptr) return option;
    return entry_text(options->front(), "id");
}

Json resolve_definition(const Json& entry, const std::optional<std::string>& option) {
    const auto chosen_id = option_in_force(entry, option);
    if (!chosen_id) return entry;
    // The lookup cannot come back null: the id was either found in this entry just before or read
    // from its first option, and an option without an id matches the empty text it was read as.
    const Json& chosen = *option_named(entry, *chosen_id);
    Json resolved = entry;
    resolved["name"] = entry_text(entry, "name") + " - " + entry_text(chosen, "label");
    const std::string option_description = entry_text(chosen, "description");
    if (!option_description.empty()) {
        resolved["description"] = entry_text(entry, "description") + " " + option_description;
    }
    // Each member is replaced whole, not merged: an option with its own "registry" drops the
    // entry's, while a script the option lacks stays the entry's.
    for (const char* key : {"registry", "apply_script", "undo_script"}) {
        if (const Json* member = bridge::find_member(chosen, key)) resolved[key] = *member;
    }
    return resolved;
}

MachineFacts machine_facts(const Json& system_info) {
    MachineFacts facts;
    if (!system_info.is_object()) return facts;
    const std::string kernel = entry_text(system_info, "kernel_version");
    // Nine digits at most keep the number within a 32-bit unsigned long, so std::stoul cannot
    // overflow. A text starting "22631" gives Windows 11, one starting "19045" does not.
    std::size_t digits = 0;
    while (digits < kernel.size() && digits < 9 && kernel[digits] >= '0' && kernel[digits] <= '9') ++digits;
    if (digits > 0) facts.windows11 = std::stoul(kernel.substr(0, digits)) >= kWindows11FirstBuild;
    // A missing name turns the NVIDIA flag off, whereas a kernel version without leading digits
    // keeps the Windows 11 default.
    std::string gpu = entry_text(system_info, "gpu_name");
    // Taking the character as unsigned matters, because std::toupper is undefined for negative
    // values such as non-ASCII bytes in a signed char.
    std::transform(gpu.begin(), gpu.end(), gpu.begin(), [](unsigned char c) { return std::toupper(c); });
    facts.nvidia = gpu.find("NVIDIA") != std::string::npos;
    return facts;
}

// The first reason found is the answer, so a disabled entry that is also deprecated reports being
// disabled. A requirement other than the two named here restricts nothing.
std::optional<std::string> incompatibility(const Json& entry, const MachineFacts& facts) {
    if (entry_flag(entry, "disabled")) {
        const std::string reason = entry_text(entry, "disabled_reason");
        return reason.empty() ? "it is disabled" : "it is disabled: " + reason;
    }
    if (entry_flag(entry, "deprecated")) return "it is deprecated";
    const std::string requirement = entry_text(entry, "compatibility");
    if (requirement == "windows_11" && !facts.windows11) return "it needs Windows 11";
    if (requirement == "nvidia" && !facts.nvidia) return "it needs an NVIDIA graphics card";
    return std::nullopt;
}

}  // namespace korvane::tweaks
