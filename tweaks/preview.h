// No OS code: what applying (or undoing) a tweak would change, read from the registry without
// writing anything: each value's current state against the one the definition would leave.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/bridge/json.h"
#include "tweaks/records.h"

namespace korvane::tweaks {

enum class PreviewMode { Apply, Undo };

struct ValuePreview {
    std::string path;  // as the definition gives it
    std::string name;
    std::string type;                  // the definition's type word ("DWord", ...)
    std::optional<std::string> current;  // nothing: the value is absent (or its key is)
    std::string current_type;            // "REG_DWORD", ...; empty when absent
    std::optional<std::string> next;     // nothing: the value would be deleted
    bool unchanged = false;
    // Why the write would fail before touching the value (bad hive, bad value text); the
    // apply would stop at this record.
    std::optional<std::string> problem;
    std::string next_type;  // "REG_DWORD", ...; empty when deleted or when the text cannot be written
};

struct TweakPreview {
    std::string id;
    std::vector<ValuePreview> values;
    bool runs_script = false;
    bool needs_admin = false;
    bool restarts_explorer = false;
    bool needs_reboot = false;
};

// The catalogue's flags that the core's records do not carry.
struct PreviewFlags {
    bool requires_admin = false;
    bool requires_reboot = false;
};

// Reads every registry value of the definition (in list order) and compares it with what apply
// (Value) or undo (OriginalValue, "<RemoveEntry>" deletes) would write, by registry type and
// bytes. A definition needs admin when its catalogue entry says so or it writes outside the
// current user's hive; it restarts Explorer when it declares so or its script holds a restart.
TweakPreview preview_tweak(const std::string& id, const TweakDef& def, PreviewFlags flags, PreviewMode mode);

// The catalogue flags of a definition object ("requires_admin", "requires_reboot"; absent or
// not a boolean reads as false).
PreviewFlags read_preview_flags(const Json& def);

// {"id", "values": [{"path", "name", "type", "current", "current_type", "new", "unchanged", "problem"}],
//  "runs_script", "needs_admin", "restarts_explorer", "needs_reboot"}; absent values are null.
Json preview_json(const TweakPreview& preview);

// The values of an applied tweak that no longer hold what apply wrote (changed or deleted behind
// Korvane's back, by a Windows update for instance). A value whose write would fail is not
// counted: apply never wrote it.
struct DriftedValue {
    std::string path;
    std::string name;
    std::string expected;
    std::string expected_type;
    std::optional<std::string> current;  // nothing: the value is gone
    std::string current_type;
};
std::vector<DriftedValue> drifted_values(const TweakDef& def);

// check_drift's answer: for each item whose id is among `applied_ids` and that has drifted,
// {"id", "values": [{"path", "name", "expected", "expectedType", "current", "currentType"}]};
// an absent value has "current" and "currentType" null.
Json drift_json(const std::vector<BatchItem>& items, const std::vector<std::string>& applied_ids);

// The text a registry value is shown as: REG_SZ / REG_EXPAND_SZ text, DWORD and QWORD in
// decimal, binary as the comma-separated byte list a definition uses, others as hex bytes.
std::string registry_value_display(std::uint32_t type, const std::vector<std::uint8_t>& data);
// "REG_SZ", "REG_DWORD", ...; "REG_TYPE_<n>" for codes without a name.
std::string registry_type_name(std::uint32_t type);

}  // namespace korvane::tweaks
