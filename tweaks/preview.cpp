// No OS code: the read-only preview of a tweak's registry changes.
#include "tweaks/preview.h"

#include <algorithm>
#include <cstdio>

#include "platform/registry.h"
#include "platform/utf16.h"
#include "tweaks/registry_path.h"
#include "tweaks/registry_value_text.h"
#include "tweaks/tweak_procedures.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

// Folds from the last byte down to the first, so data[0] ends up as the lowest byte: 01 02 00 00
// gives 0x0201, or 513. Empty data gives 0, and past eight bytes the high ones would shift out, so
// callers check the length first.
std::uint64_t little_endian_number(const std::vector<std::uint8_t>& data) {
    std::uint64_t number = 0;
    for (std::size_t i = data.size(); i-- > 0;) number = (number << 8) | data[i];
    return number;
}

std::string hex_bytes(const std::vector<std::uint8_t>& data) {
    std::string text;
    // Two hex digits and the terminating NUL need three of the four bytes.
    char byte[4];
    for (std::uint8_t b : data) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        if (!text.empty()) text += ',';
        text += byte;
    }
    return text;
}

// The value as it stands, or nothing when it (or its key) is not there. A key that exists but
// cannot be read counts as absent too: the preview never fails.
std::optional<reg::Value> current_value(const RegistryPath& target, const std::string& name) {
    auto key = reg::Key::open(target.hive, target.subkey, reg::Access::Read);
    if (!key) return std::nullopt;
    auto value = key->query_value(name);
    if (!value) return std::nullopt;
    return std::move(value).value();
}

// A script that is present but empty counts as no script.
bool has_script(const std::optional<std::string>& script) { return script && !script->empty(); }

bool script_restarts_explorer(const std::optional<std::string>& script) {
    // The long form begins with the short one.
    return script && script->find(kShortExplorerRestart) != std::string::npos;
}

// Reads the live value and works out what the chosen mode would leave there, without writing. On
// an early return for a problem, unchanged stays false and next_type stays empty.
ValuePreview preview_value(const RegEntry& entry, PreviewMode mode) {
    // Filled by position, so this list must follow the member order of ValuePreview.
    ValuePreview preview{entry.path, entry.name, entry.type, std::nullopt, "", std::nullopt, false, std::nullopt, ""};
    // The removal marker is honoured only in Undo; in Apply the entry's value is taken as text to
    // convert, whatever it says.
    const bool deletes = mode == PreviewMode::Undo && entry.original_value == kRemoveEntry;
    const std::string& text = mode == PreviewMode::Apply ? entry.value : entry.original_value;
    const auto target = parse_registry_path(entry.path);
    if (!target) {
        preview.problem = "Unknown hive in: " + entry.path;
        // For a deletion next stays empty, which stands for "no value afterwards"; otherwise the
        // raw text of the definition is shown, since nothing was converted.
        if (!deletes) preview.next = text;
        return preview;
    }
    const auto current = current_value(*target, entry.name);
    if (current) {
        preview.current = registry_value_display(current->type, current->data);
        preview.current_type = registry_type_name(current->type);
    }
    if (deletes) {
        // Deleting a value that is already absent changes nothing.
        preview.unchanged = !current.has_value();
        return preview;
    }
    auto data = convert_value_text(text, entry.type);
    if (!data) {
        // The text does not convert to the entry's type, so it is shown as the definition gives it
        // beside the reason.
        preview.next = text;
        preview.problem = std::move(data).error();
        return preview;
    }
    preview.next = registry_value_display(data->type, data->bytes);
    preview.next_type = registry_type_name(data->type);
    // Compares type and raw bytes, not the display texts: a REG_SZ "1" and a REG_DWORD 1 both
    // display as 1 but are different values.
    preview.unchanged = current && current->type == data->type && current->data == data->bytes;
    return preview;
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

std::string registry_type_name(std::uint32_t type) {
    switch (type) {
        case reg::type::kNone: return "REG_NONE";
        case reg::type::kSz: return "REG_SZ";
        case reg::type::kExpandSz: return "REG_EXPAND_SZ";
        case reg::type::kBinary: return "REG_BINARY";
        case reg::type::kDword: return "REG_DWORD";
        case 5: return "REG_DWORD_BIG_ENDIAN";
        case reg::type::kMultiSz: return "REG_MULTI_SZ";
        case reg::type::kQword: return "REG_QWORD";
        // A code without a name here keeps its number: 42 becomes REG_TYPE_42.
        default: return "REG_TYPE_" + std::to_string(type);
    }
}

// Picks a readable form by type. Data that does not fit its type, and types without a case here,
// fall through to the hex form at the end, so malformed data is still shown.
std::string registry_value_display(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    switch (type) {
        case reg::type::kSz:
        case reg::type::kExpandSz:
            return platform::reg_sz_text(data);
        case reg::type::kDword:
            // A REG_DWORD of any other length breaks out to hex: the two bytes 01 00 show as
            // "01,00", not as 1.
            if (data.size() == 4) return std::to_string(little_endian_number(data));
            break;
        case reg::type::kQword:
            if (data.size() == 8) return std::to_string(little_endian_number(data));
            break;
        // Binary bytes are listed in decimal, unlike the hex fallback: 0a ff shows as "10,255".
        case reg::type::kBinary: {
            std::string text;
            for (std::uint8_t b : data) {
                if (!text.empty()) text += ',';
                text += std::to_string(b);
            }
            return text;
        }
        case reg::type::kMultiSz: {
            std::string text;
            for (const std::string& item : platform::reg_multi_sz_items(data)) {
                // The separator is a visible backslash and zero, not a NUL character.
                if (!text.empty()) text += "\\0";
                text += item;
            }
            return text;
        }
        default:
            break;
    }
    return hex_bytes(data);
}

// Combines the per-value previews with what the script of the same mode and the definition's flags
// imply for the whole tweak.
TweakPreview preview_tweak(const std::string& id, const TweakDef& def, PreviewFlags flags, PreviewMode mode) {
    TweakPreview preview;
    preview.id = id;
    bool machine_wide = false;
    for (const RegEntry& entry : def.registry) {
        preview.values.push_back(preview_value(entry, mode));
        const auto target = parse_registry_path(entry.path);
        // One entry outside HKCU is enough. A path that does not parse has no hive to judge and
        // leaves the answer as it was.
        if (target && target->hive != reg::Hive::CurrentUser) machine_wide = true;
    }
    const auto& script = mode == PreviewMode::Apply ? def.apply_script : def.undo_script;
    preview.runs_script = has_script(script);
    // The flag can only add the need for elevation; leaving it unset does not cancel what the
    // paths show.
    preview.needs_admin = flags.requires_admin || machine_wide;
    preview.restarts_explorer = def.needs_explorer_restart || script_restarts_explorer(script);
    preview.needs_reboot = flags.requires_reboot;
    return preview;
}

// Reuses the Apply preview: a value has drifted when applying the tweak now would change it, which
// includes a value that has gone missing.
std::vector<DriftedValue> drifted_values(const TweakDef& def) {
    std::vector<DriftedValue> drifted;
    for (const RegEntry& entry : def.registry) {
        ValuePreview value = preview_value(entry, PreviewMode::Apply);
        // Entries whose path or text has a problem are left out, as there is no valid expected
        // value to compare with. The check on next also guards the dereference below.
        if (value.unchanged || value.problem || !value.next) continue;
        drifted.push_back(DriftedValue{std::move(value.path), std::move(value.name), std::move(*value.next),
                                       std::move(value.next_type), std::move(value.current),
                                       std::move(value.current_type)});
    }
    return drifted;
}

Json drift_json(const std::vector<BatchItem>& items, const std::vector<std::string>& applied_ids) {
    Json answer = Json::array();
    for (const BatchItem& item : items) {
        // Checked before drifted_values, so the registry is read only for applied tweaks; in the
        // others a difference from the definition is no drift.
        if (std::find(applied_ids.begin(), applied_ids.end(), item.id) == applied_ids.end()) continue;
        const auto drifted = drifted_values(item.def);
        // A tweak whose values all still match gets no entry, so an empty array means no drift was
        // found.
        if (drifted.empty()) continue;
        Json values = Json::array();
        for (const DriftedValue& value : drifted) {
            values.push_back(Json{{"path", value.path},
                                  {"name", value.name},
                                  {"expected", value.expected},
                                  {"expectedType", value.expected_type},
                                  {"current", optional_text(value.current)},
                                  {"currentType", value.current ? Json(value.current_type) : Json(nullptr)}});
        }
        answer.push_back(Json{{"id", item.id}, {"values", std::move(values)}});
    }
    return answer;
}

PreviewFlags read_preview_flags(const Json& def) {
    const auto flag = [&def](std::string_view key) {
        const Json* member = bridge::find_member(def, key);
        // A missing member or one that is not a boolean reads as false, so the text "true" does
        // not set the flag.
        return member != nullptr && member->is_boolean() && member->get<bool>();
    };
    return {flag("requires_admin"), flag("requires_reboot")};
}

// Null and empty text stay distinct: a null "current" means no value was read, while "" is a value
// that displays as empty.
Json preview_json(const TweakPreview& preview) {
    Json values = Json::array();
    for (const ValuePreview& value : preview.values) {
        values.push_back(Json{{"path", value.path},
                              {"name", value.name},
                              {"type", value.type},
                              {"current", optional_text(value.current)},
                              {"current_type", value.current ? Json(value.current_type) : Json(nullptr)},
                              {"new", optional_text(value.next)},
                              {"unchanged", value.unchanged},
                              {"problem", optional_text(value.problem)}});
    }
    return Json{{"id", preview.id},
                {"values", std::move(values)},
                {"runs_script", preview.runs_script},
                {"needs_admin", preview.needs_admin},
                {"restarts_explorer", preview.restarts_explorer},
                {"needs_reboot", preview.needs_reboot}};
}

}  // namespace korvane::tweaks
