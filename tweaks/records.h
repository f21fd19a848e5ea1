// No OS code: the records that carry a tweak's definition across the bridge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/json_reader.h"

namespace korvane::tweaks {

// One registry value of a tweak; every field is required and must be a JSON string.
struct RegEntry {
    std::string path;            // "Path": hive first, e.g. "HKCU:\Software\..."
    std::string name;            // "Name": "" is the key's default value
    std::string value;           // "Value": written on apply
    std::string type;            // "Type": "String", "ExpandString", "DWord", "QWord", "Binary"
    std::string original_value;  // "OriginalValue": written back on undo; kRemoveEntry deletes
};

// Undo deletes the value instead of writing it back.
inline constexpr std::string_view kRemoveEntry = "<RemoveEntry>";

struct TweakDef {
    std::vector<RegEntry> registry;
    std::optional<std::string> apply_script;  // absent, null and "" all mean no script
    std::optional<std::string> undo_script;
    std::optional<std::uint64_t> script_timeout_secs;
    bool needs_explorer_restart = false;
    std::uint32_t definition_version = 0;
};

struct BatchItem {
    std::string id;
    TweakDef def;
    // "option": the id of the entry's option the definition was resolved with; absent or null for
    // entries without options. Recorded beside the applied marker so that the choice can be read back.
    std::optional<std::string> option = std::nullopt;
};

// What a caller names for a tweak: its id and, for an entry with options, the option chosen. The
// definition itself always comes from the catalogue in use.
struct TweakChoice {
    std::string id;
    std::optional<std::string> option = std::nullopt;

    bool operator==(const TweakChoice&) const = default;
};

// The refusal of a definition sent by a caller (`key` is "tweakDef" or "def").
std::string definition_refusal(std::string_view key);

struct VersionItem {
    std::string id;
    std::uint32_t definition_version = 0;
};

// Keys not listed in a record are ignored whatever their value; the reason of a refusal names
// the offending key in the reader's words.
bridge::ReadResult<RegEntry> read_reg_entry(const Json& value);
bridge::ReadResult<TweakDef> read_tweak_def(const Json& value);
bridge::ReadResult<BatchItem> read_batch_item(const Json& value);
bridge::ReadResult<VersionItem> read_version_item(const Json& value);
bridge::ReadResult<std::vector<BatchItem>> read_batch_items(const Json& value);
bridge::ReadResult<std::vector<VersionItem>> read_version_items(const Json& value);
// {"id", "option"?}; an object that carries "def" is refused with definition_refusal("def").
bridge::ReadResult<TweakChoice> read_tweak_choice(const Json& value);
bridge::ReadResult<std::vector<TweakChoice>> read_tweak_choices(const Json& value);

}  // namespace korvane::tweaks
