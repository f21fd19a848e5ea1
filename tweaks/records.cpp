// No OS code: strict readers of the tweak definition records.
#include "tweaks/records.h"

#include <utility>

namespace korvane::tweaks {
namespace {

using bridge::find_member;
using bridge::invalid_type;
using bridge::missing_field;
using bridge::ReadResult;

// Reads a required member with `read`, prefixing nothing: the reader's reason names the problem.
template <class T, class Reader>
ReadResult<T> required(const Json& object, std::string_view key, Reader read) {
    const Json* member = find_member(object, key);
    // Only a missing key is reported here. A member that is present but null still goes to the
    // reader, which decides what to make of it; optional_text differs in this.
    if (member == nullptr) return fail(missing_field(key));
    return read(*member);
}

// Folds an absent key and a null into one empty optional, so callers cannot tell the two apart.
// Any other value, "" included, goes to `read`, and its failure is passed up with the reason
// unchanged.
template <class Reader>
ReadResult<std::optional<std::string>> optional_text(const Json& object, std::string_view key, Reader read) {
    const Json* member = find_member(object, key);
    if (member == nullptr || member->is_null()) return std::optional<std::string>();
    auto text = read(*member);
    if (!text) return fail(std::move(text).error());
    return std::optional<std::string>(std::move(text).value());
}

}  // namespace

// Fills the record from a table of key and target member. The first key that is missing or fails
// to read ends the work, so a caller gets a complete entry or a reason.
ReadResult<RegEntry> read_reg_entry(const Json& value) {
    if (!value.is_object()) return fail(invalid_type(value, "struct RegEntry"));
    RegEntry entry;
    // The table order is the order of the checks: with both "Path" and "Type" missing, "Path" is
    // the one reported. The pointers aim into the local `entry`, so the table must not outlive it.
    const std::pair<const char*, std::string*> fields[] = {
        {"Path", &entry.path},   {"Name", &entry.name},
        {"Value", &entry.value}, {"Type", &entry.type},
        {"OriginalValue", &entry.original_value},
    };
    for (const auto& [key, target] : fields) {
        // The key path and value name go to the registry as names; the data may hold anything.
        const bool name = target == &entry.path || target == &entry.name;
        // The conditional picks one of two functions, so read_name and read_string must keep the
        // same signature.
        auto text = required<std::string>(value, key, name ? bridge::read_name : bridge::read_string);
        if (!text) return fail(std::move(text).error());
        *target = std::move(text).value();
    }
    return entry;
}

// Every member is optional: an empty object reads as a definition with no registry values, no
// scripts and version 0, the defaults of TweakDef. A member that is present must read correctly,
// or the whole definition fails.
ReadResult<TweakDef> read_tweak_def(const Json& value) {
    if (!value.is_object()) return fail(invalid_type(value, "struct TweakDef"));
    TweakDef def;
    // A null "registry" is not taken as absent: it goes to read_list like any other value.
    if (const Json* registry = find_member(value, "registry")) {
        auto entries = bridge::read_list<RegEntry>(*registry, read_reg_entry);
        if (!entries) return fail(std::move(entries).error());
        def.registry = std::move(entries).value();
    }
    // Only an absent or null script gives an empty optional here. "" is not folded into it, so
    // code that runs the script has to test for both.
    auto apply = optional_text(value, "apply_script", bridge::read_string);
    if (!apply) return fail(std::move(apply).error());
    def.apply_script = std::move(apply).value();
    auto undo = optional_text(value, "undo_script", bridge::read_string);
    if (!undo) return fail(std::move(undo).error());
    def.undo_script = std::move(undo).value();
    // Null counts as absent for the timeout, as it does for the scripts, and leaves the optional
    // empty.
    if (const Json* timeout = find_member(value, "script_timeout_secs"); timeout && !timeout->is_null()) {
        auto secs = bridge::read_u64(*timeout);
        if (!secs) return fail(std::move(secs).error());
        def.script_timeout_secs = *secs;
    }
    // Without a null test, unlike the timeout: a null flag reaches read_bool, and only a missing
    // key keeps the default false.
    if (const Json* restart = find_member(value, "needs_explorer_restart")) {
        auto flag = bridge::read_bool(*restart);
        if (!flag) return fail(std::move(flag).error());
        def.needs_explorer_restart = *flag;
    }
    // A missing version leaves 0, whereas read_version_item insists on the key.
    if (const Json* version = find_member(value, "definition_version")) {
        auto number = bridge::read_u32(*version);
        if (!number) return fail(std::move(number).error());
        def.definition_version = *number;
    }
    return def;
}

ReadResult<BatchItem> read_batch_item(const Json& value) {
    if (!value.is_object()) return fail(invalid_type(value, "struct BatchItem"));
    auto id = required<std::string>(value, "id", bridge::read_name);
    if (!id) return fail(std::move(id).error());
    // The reason from read_tweak_def is passed up as it is; nothing is added here about which id
    // the definition belongs to.
    auto def = required<TweakDef>(value, "def", read_tweak_def);
    if (!def) return fail(std::move(def).error());
    // The option is stored as REG_SZ text, which a NUL would cut short.
    auto option = optional_text(value, "option", bridge::read_name);
    if (!option) return fail(std::move(option).error());
    return BatchItem{std::move(id).value(), std::move(def).value(), std::move(option).value()};
}

ReadResult<VersionItem> read_version_item(const Json& value) {
    if (!value.is_object()) return fail(invalid_type(value, "struct VersionItem"));
    auto id = required<std::string>(value, "id", bridge::read_name);
    if (!id) return fail(std::move(id).error());
    auto version = required<std::uint32_t>(value, "definition_version", bridge::read_u32);
    if (!version) return fail(std::move(version).error());
    return VersionItem{std::move(id).value(), *version};
}

std::string definition_refusal(std::string_view key) {
    return "`" + std::string(key) +
           "` is not accepted: Korvane applies tweaks only from its own catalogue; send the tweak's id";
}

ReadResult<TweakChoice> read_tweak_choice(const Json& value) {
    if (!value.is_object()) return fail(invalid_type(value, "struct TweakChoice"));
    // Comes before the id is read, so an object with "def" and no "id" gets this refusal and not a
    // missing field. Presence is enough: even a null "def" is refused, not ignored like other
    // unlisted keys.
    if (find_member(value, "def") != nullptr) return fail(definition_refusal("def"));
    auto id = required<std::string>(value, "id", bridge::read_name);
    if (!id) return fail(std::move(id).error());
    auto option = optional_text(value, "option", bridge::read_name);
    if (!option) return fail(std::move(option).error());
    return TweakChoice{std::move(id).value(), std::move(option).value()};
}

ReadResult<std::vector<TweakChoice>> read_tweak_choices(const Json& value) {
    return bridge::read_list<TweakChoice>(value, read_tweak_choice);
}

// Takes items with full definitions, the form that read_tweak_choices turns down.
ReadResult<std::vector<BatchItem>> read_batch_items(const Json& value) {
    return bridge::read_list<BatchItem>(value, read_batch_item);
}

ReadResult<std::vector<VersionItem>> read_version_items(const Json& value) {
    return bridge::read_list<VersionItem>(value, read_version_item);
}

}  // namespace korvane::tweaks
