// No OS code: the tweak definition records as the page sends them: RegEntry, TweakDef,
// BatchItem and VersionItem, one at a time and as lists. The first line names the reader; the
// rest is the JSON value. What a reader accepts, written back as JSON, reads back the same.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tweaks/records.h"

namespace {

using korvane::Json;
using namespace korvane::tweaks;

Json to_json(const RegEntry& entry) {
    return Json{{"Path", entry.path},
                {"Name", entry.name},
                {"Value", entry.value},
                {"Type", entry.type},
                {"OriginalValue", entry.original_value}};
}

Json to_json(const TweakDef& def) {
    Json registry = Json::array();
    for (const RegEntry& entry : def.registry) registry.push_back(to_json(entry));
    Json out{{"registry", std::move(registry)},
             {"needs_explorer_restart", def.needs_explorer_restart},
             {"definition_version", def.definition_version}};
    if (def.apply_script) out["apply_script"] = *def.apply_script;
    if (def.undo_script) out["undo_script"] = *def.undo_script;
    if (def.script_timeout_secs) out["script_timeout_secs"] = *def.script_timeout_secs;
    return out;
}

Json to_json(const BatchItem& item) { return Json{{"id", item.id}, {"def", to_json(item.def)}}; }
Json to_json(const VersionItem& item) {
    return Json{{"id", item.id}, {"definition_version", item.definition_version}};
}

bool same(const RegEntry& a, const RegEntry& b) {
    return a.path == b.path && a.name == b.name && a.value == b.value && a.type == b.type &&
           a.original_value == b.original_value;
}

bool same(const TweakDef& a, const TweakDef& b) {
    if (a.registry.size() != b.registry.size()) return false;
    for (std::size_t i = 0; i < a.registry.size(); ++i) {
        if (!same(a.registry[i], b.registry[i])) return false;
    }
    return a.apply_script == b.apply_script && a.undo_script == b.undo_script &&
           a.script_timeout_secs == b.script_timeout_secs && a.needs_explorer_restart == b.needs_explorer_restart &&
           a.definition_version == b.definition_version;
}

bool same(const BatchItem& a, const BatchItem& b) { return a.id == b.id && same(a.def, b.def); }
bool same(const VersionItem& a, const VersionItem& b) {
    return a.id == b.id && a.definition_version == b.definition_version;
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

template <class T>
Json to_json(const std::vector<T>& items) {
    Json out = Json::array();
    for (const T& item : items) out.push_back(to_json(item));
    return out;
}

// Reads `value`; when accepted, the record written back must read back equal, and a refusal
// must say why.
template <class Reader>
void check_reader(const Json& value, Reader read) {
    auto first = read(value);
    if (!first) {
        FUZZ_CHECK(!first.error().empty());
        return;
    }
    const Json written = to_json(*first);
    // The JSON text, not just the value: the page sends text, and the bridge answers with text.
    const Json reread_from_text = Json::parse(written.dump(-1, ' ', false, Json::error_handler_t::strict));
    auto second = read(reread_from_text);
    FUZZ_CHECK(second.ok());
    FUZZ_CHECK(same(*first, *second));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [reader, body] = korvane::fuzz::first_line(korvane::fuzz::as_text(data, size));
    const Json value = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return 0;
    if (reader == "RegEntry") {
        check_reader(value, read_reg_entry);
    } else if (reader == "TweakDef") {
        check_reader(value, read_tweak_def);
    } else if (reader == "BatchItem") {
        check_reader(value, read_batch_item);
    } else if (reader == "VersionItem") {
        check_reader(value, read_version_item);
    } else if (reader == "BatchItems") {
        check_reader(value, read_batch_items);
    } else if (reader == "VersionItems") {
        check_reader(value, read_version_items);
    }
    return 0;
}
