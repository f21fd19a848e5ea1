// Hostile bridge input shared by the tests of every transport: whole wire messages the core must
// answer with an error, and every command's arguments with one member of the wrong type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/json.h"

namespace korvane::testing::hostile {

// A registry value a tweak definition would set; the key lies outside everything the core owns,
// so finding it after a refused message means the message did work it must not do.
inline constexpr std::string_view kTouchedKey = "Software\\KorvaneHostile";

inline Json registry_entry(std::string path = "HKCU:\\" + std::string(kTouchedKey), std::string name = "Written") {
    return Json{{"Path", std::move(path)}, {"Name", std::move(name)}, {"Value", "1"}, {"Type", "DWord"},
                {"OriginalValue", "<RemoveEntry>"}};
}

inline Json tweak_def() {
    return Json{{"registry", Json::array({registry_entry()})},
                {"apply_script", "Write-Output applied"},
                {"undo_script", "Write-Output undone"},
                {"script_timeout_secs", 5u},
                {"needs_explorer_restart", false},
                {"definition_version", 1u}};
}

// `depth` levels of `open`, then `middle` and, unless left open, as many `close`.
inline std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]",
                          std::string_view middle = "", bool closed = true) {
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + middle.size());
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += middle;
    if (closed) {
        for (std::size_t i = 0; i < depth; ++i) text += close;
    }
    return text;
}

struct HostileMessage {
    std::string name;
    std::string text;
    Json id;                  // the id the error reply carries (null when none can be read)
    std::string error_start;  // the reply's error begins with this
};

// 100,000 levels of nesting and a 50 MB message are the sizes each transport is held to.
inline constexpr std::size_t kDeepNesting = 100'000;
inline constexpr std::size_t kHugeMessageBytes = 50 * 1000 * 1000;

inline std::string apply_tweak_message(int id, const Json& args) {
    return Json{{"id", id}, {"cmd", "apply_tweak"}, {"args", args}}.dump();
}

// Messages that are not the wire format, name no command, or carry a name no command may take
// (a log entry may hold a NUL: the log stores it escaped). None may change anything; each is
// answered with one error.
inline std::vector<HostileMessage> hostile_messages() {
    const std::string not_json = "Malformed bridge message: not JSON.";
    const std::string not_object = "Malformed bridge message: not a JSON object.";
    const std::string args_not_object = "Malformed bridge message: \"args\" must be an object.";
    const std::string too_deep = "Malformed bridge message: the message nests deeper than 32 levels.";
    std::vector<HostileMessage> messages = {
        {"an empty message", "", nullptr, not_json},
        {"a message cut short", R"({"id": 1, "cmd": "get_applied_tweaks")", nullptr, not_json},
        {"trailing text", R"({"id": 1, "cmd": "get_applied_tweaks"} {"id": 2})", nullptr, not_json},
        {"a JSON array", R"([1, "get_applied_tweaks"])", nullptr, not_object},
        {"a JSON string", R"("get_applied_tweaks")", nullptr, not_object},
        {"null", "null", nullptr, not_object},
        {"a text id", R"({"id": "1", "cmd": "get_applied_tweaks"})", nullptr, "Malformed bridge message: \"id\""},
        {"a fractional id", R"({"id": 1.5, "cmd": "get_applied_tweaks"})", nullptr, "Malformed bridge message: \"id\""},
        {"no command", R"({"id": 2, "args": {}})", 2, "Malformed bridge message: \"cmd\""},
        {"a numeric command", R"({"id": 3, "cmd": 7})", 3, "Malformed bridge message: \"cmd\""},
        {"arguments as an array", R"({"id": 4, "cmd": "read_selection", "args": [["text"]]})", 4, args_not_object},
        {"arguments as a string", R"({"id": 5, "cmd": "read_selection", "args": "text"})", 5, args_not_object},
        {"arguments as a number", R"({"id": 6, "cmd": "read_selection", "args": 1})", 6, args_not_object},
        {"arguments as a boolean", R"({"id": 7, "cmd": "read_selection", "args": true})", 7, args_not_object},
        // Nesting that a recursive copy or printer would overflow its stack on: refused whole,
        // before it is parsed.
        {"100,000 nested arrays as the message", nested(kDeepNesting), nullptr, too_deep},
        {"100,000 nested arrays never closed", nested(kDeepNesting, "[", "]", "", false), nullptr, too_deep},
        {"100,000 nested objects never closed", nested(kDeepNesting, R"({"a":)", "}", "", false), nullptr, too_deep},
        {"100,000 nested arrays as a selection's text",
         R"({"id": 8, "cmd": "read_selection", "args": {"text": )" + nested(kDeepNesting) + "}}", nullptr, too_deep},
        {"100,000 nested objects as a tweak definition",
         R"({"id": 9, "cmd": "apply_tweak", "args": {"tweakId": "deep", "tweakDef": {"registry": )" +
             nested(kDeepNesting, R"({"a":)", "}", "0") + "}}}",
         nullptr, too_deep},
        {"33 nested arrays in preview_tweaks' items",
         R"({"id": 18, "cmd": "preview_tweaks", "args": {"items": )" + nested(31) + "}}", nullptr, too_deep},
        // Text that is not UTF-8, or that no command may take.
        {"invalid UTF-8 in a string", "{\"id\": 10, \"cmd\": \"read_selection\", \"args\": {\"text\": \"\xff\xfe\"}}",
         nullptr, not_json},
        {"an overlong UTF-8 encoding", "{\"id\": 11, \"cmd\": \"read_selection\", \"args\": {\"text\": \"\xc0\xaf\"}}",
         nullptr, not_json},
        {"a UTF-8 encoded surrogate", "{\"id\": 12, \"cmd\": \"read_selection\", \"args\": {\"text\": \"\xed\xa0\x80\"}}",
         nullptr, not_json},
        {"a lone surrogate escape", R"({"id": 13, "cmd": "read_selection", "args": {"text": "\ud800"}})", nullptr,
         not_json},
        {"a raw NUL byte", R"({"id": 14, "cmd": "read_selection", "args": {"text": "a)" + std::string(1, '\0') + R"(b"}})",
         nullptr, not_json},
        {"a raw NUL after a whole message", R"({"id": 15, "cmd": "get_applied_tweaks"})" + std::string(1, '\0') + "junk",
         nullptr, not_json},
        {"NUL in a tweak id",
         apply_tweak_message(16, Json{{"tweakId", std::string("hostile\0id", 10)}}), 16,
         "invalid args `tweakId` for command `apply_tweak`: invalid value: a string holding a NUL character"},
        // Windows ends a name at a NUL: the rest would name another option than the one shown.
        {"NUL in an option",
         apply_tweak_message(17, Json{{"tweakId", "regional_language_preset"}, {"option", std::string("uk\0us", 5)}}),
         17, "invalid args `option` for command `apply_tweak`: invalid value: a string holding a NUL character"},
        {"NUL in a startup program's name",
         R"({"id": 19, "cmd": "set_startup_enabled", "args": {"name": "App\u0000", "hive": "HKCU", "enabled": false}})",
         19, "invalid args `name` for command `set_startup_enabled`: invalid value: a string holding a NUL character"},
    };
    // Names that are not commands, however close to one they look.
    int id = 40;
    for (const std::string& name :
         {std::string(""), std::string("APPLY_TWEAK"), std::string(" apply_tweak"), std::string("apply_tweak "),
          std::string("apply_tweak\0", 12), std::string("__proto__"), std::string("constructor"),
          std::string("../apply_tweak"), std::string("get_applied_tweaks\n"), std::string("format_c_drive")}) {
        messages.push_back({"the unknown command " + Json(name).dump(),
                            Json{{"id", id}, {"cmd", name}, {"args", Json{{"tweakId", "hostile"}, {"tweakDef", tweak_def()}}}}.dump(),
                            id, "command " + name + " not found"});
        ++id;
    }
    return messages;
}

// 50 MB in one message: a huge selection text followed by a name of the wrong type. The transports
// that cap a message's size answer with their own refusal instead.
inline HostileMessage huge_message() {
    std::string text = R"({"id": 90, "cmd": "read_selection", "args": {"text": ")";
    text.append(kHugeMessageBytes, 'x');
    text += R"(", "name": 7}})";
    return {"a 50 MB message", std::move(text), 90,
            "invalid args `name` for command `read_selection`: invalid type: integer `7`, expected a string"};
}

// A command and arguments it accepts, for the walk below.
struct CommandArguments {
    std::string command;
    Json args;
};

// Every command of the table that takes arguments, with arguments it accepts. open_url is the
// shell's own and is answered before the table.
inline std::vector<CommandArguments> commands_with_arguments() {
    const Json items = Json::array({Json{{"id", "hostile"}, {"option", "uk"}}});
    return {
        {"get_stale_tweaks", Json{{"items", Json::array({Json{{"id", "hostile"}}})}}},
        {"apply_tweak", Json{{"tweakId", "hostile"}, {"option", "uk"}}},
        {"undo_tweak", Json{{"tweakId", "hostile"}}},
        {"apply_tweaks_batch", Json{{"items", items}, {"restorePoint", "skip"}, {"dryRun", true}}},
        {"undo_tweaks_batch", Json{{"items", items}, {"dryRun", true}}},
        {"restore_previous_values", Json{{"tweakId", "hostile"}}},
        {"check_drift", Json{{"items", items}, {"logChanges", true}}},
        {"preview_tweaks", Json{{"items", items}}},
        {"read_selection", Json{{"text", "{}"}, {"name", "picked.json"}}},
        {"start_game_monitor", Json{{"games", Json::array({"game.exe"})}}},
        {"set_startup_enabled", Json{{"name", "App"}, {"hive", "HKCU"}, {"enabled", false}}},
        {"send_telemetry_ping", Json{{"appliedTweaks", Json::array({"hostile"})}}},
        {"set_usage_ping_setting", Json{{"enabled", false}}},
        {"run_system_restore", Json{{"sequenceNumber", 1u}}},
    };
}

// The commands of the table that read no arguments at all.
inline const std::vector<std::string>& commands_without_arguments() {
    static const std::vector<std::string> names = {
        "get_applied_tweaks", "get_system_info", "get_live_stats",       "is_elevated",     "is_laptop",
        "free_system_ram",    "clear_temp_files", "restart_explorer",    "create_restore_point",
        "get_restore_points", "list_startup_programs", "stop_game_monitor", "get_machine_id",
        "get_catalogue",      "refresh_catalogue", "restore_deprecated_tweaks", "launch_scan", "is_restore_point_recorded",
        "fetch_games",        "fetch_tweak_stats", "update_check",        "update_install",  "load_log",
        "clear_log",          "get_change_journal", "get_usage_ping_setting"};
    return names;
}

struct WrongArgument {
    std::string command;
    std::string where;  // a JSON pointer to the changed member, e.g. "/items/0/def/registry"
    Json args;
    std::string error_start;  // "invalid args `<top-level member>` for command `<command>`: "
};

namespace detail {

// Values of every other JSON kind than `value`'s. Null is left out where a member may be null.
inline std::vector<Json> wrong_values(const Json& value, bool null_allowed) {
    std::vector<Json> values;
    const auto add = [&](Json candidate) { values.push_back(std::move(candidate)); };
    if (!value.is_string()) add("1");
    if (!value.is_boolean()) add(true);
    if (!value.is_number()) add(7);
    if (!value.is_array()) add(Json::array({"x"}));
    if (!value.is_object()) add(Json{{"x", 1}});
    if (!null_allowed) add(nullptr);
    add(1.5);
    if (value.is_number_unsigned()) {
        add(-1);
        add(std::uint64_t{4294967296});  // beyond every u32; the u64 members take it
    }
    return values;
}

// Members that may be left out ("option" of a tweak, the batch's switches, a selection's name),
// and those that may also be null.
inline bool optional_member(const std::string& parent, const std::string& key) {
    (void)parent;
    return key == "option" || key == "restorePoint" || key == "dryRun" || key == "name" || key == "logChanges";
}
inline bool nullable_member(const std::string& parent, const std::string& key) {
    (void)parent;
    return key == "option" || key == "name";
}

inline void walk(const std::string& command, const Json& args, const Json& node, const Json::json_pointer& at,
                 const std::string& parent, const std::string& key, std::vector<WrongArgument>& out) {
    for (Json wrong : wrong_values(node, nullable_member(parent, key))) {
        if (key == "script_timeout_secs" && wrong.is_number_unsigned()) continue;  // a u64 takes 2^32
        WrongArgument changed{command, at.to_string(), args, ""};
        changed.args[at] = std::move(wrong);
        out.push_back(std::move(changed));
    }
    if (node.is_object()) {
        for (const auto& [member, value] : node.items()) {
            if (!optional_member(key, member)) {
                WrongArgument left_out{command, (at / member).to_string() + " left out", args, ""};
                left_out.args[at].erase(member);
                out.push_back(std::move(left_out));
            }
            walk(command, args, value, at / member, key, member, out);
        }
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) walk(command, args, node[i], at / i, parent, key, out);
    }
}

}  // namespace detail

// Every command's arguments with one member, at any depth, replaced by a value of each other JSON
// kind (numbers also out of range), and each required member left out. Each must be refused,
// naming the top-level member it is in.
inline std::vector<WrongArgument> wrong_arguments() {
    std::vector<WrongArgument> cases;
    for (const CommandArguments& command : commands_with_arguments()) {
        std::vector<WrongArgument> found;
        for (const auto& [member, value] : command.args.items()) {
            if (!detail::optional_member("", member)) {
                WrongArgument left_out{command.command, "/" + member + " left out", command.args, ""};
                left_out.args.erase(member);
                found.push_back(std::move(left_out));
            }
            detail::walk(command.command, command.args, value, Json::json_pointer("/" + member), "", member, found);
        }
        for (WrongArgument& wrong : found) {
            const std::string top = wrong.where.substr(1, wrong.where.find_first_of("/ ", 1) - 1);
            wrong.error_start = "invalid args `" + top + "` for command `" + command.command + "`: ";
            cases.push_back(std::move(wrong));
        }
    }
    return cases;
}

}  // namespace korvane::testing::hostile
