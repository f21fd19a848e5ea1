// Simulated host only: the tweak workflow's commands on a fresh simulated machine with the real
// PowerShell stand-in (restore points are copies of the registry; tweak scripts are recorded in
// journal.log), against a small catalogue that has one entry for each rule the workflow applies.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity_log/activity_log.h"
#include "core/bridge/command.h"
#include "tests/support/service_states.h"
#include "platform/registry.h"
#include "tests/support/fixture_catalogue.h"
#include "tests/support/recording_event_sink.h"
#include "tests/support/sim_stand_in.h"

namespace korvane::testing {

// Every tweak writes under one of these keys, one value named after it.
inline constexpr std::string_view kUserKey = "HKCU:\\Software\\KorvaneWorkflow";
inline constexpr std::string_view kMachineKey = "HKLM:\\SOFTWARE\\KorvaneWorkflow";

inline Json workflow_value(std::string_view key, const std::string& name, const std::string& value,
                           const std::string& type = "DWord", const std::string& original = "<RemoveEntry>") {
    return Json{{"Path", std::string(key)}, {"Name", name}, {"Value", value}, {"Type", type}, {"OriginalValue", original}};
}

// first     always_first                      alpha, mono   plain
// beta      with apply and undo scripts       machine       writes under HKLM
// hidden    hidden                            gpu           needs an NVIDIA graphics card
// layout    options us, uk (values)           region        options us, uk (scripts)
// sticky    its undo fails (OriginalValue)    broken        its apply fails (Value)
// restore_only  undoable false                old           deprecated, restored automatically
inline Json workflow_catalogue() {
    const auto registry = [](const std::string& name, const std::string& value = "1", const std::string& original = "<RemoveEntry>") {
        return Json::array({workflow_value(kUserKey, name, value, "DWord", original)});
    };
    return Json{
        {"first", {{"name", "First"}, {"always_first", true}, {"registry", registry("First")}}},
        {"alpha", {{"name", "Alpha"}, {"registry", registry("Alpha")}}},
        {"beta",
         {{"name", "Beta"}, {"registry", registry("Beta")}, {"apply_script", "Set-Beta 1"}, {"undo_script", "Set-Beta 0"}}},
        {"machine", {{"name", "Machine-wide"}, {"registry", Json::array({workflow_value(kMachineKey, "Machine", "1")})}}},
        {"hidden", {{"name", "Hidden"}, {"hidden", true}, {"registry", registry("Hidden")}}},
        {"gpu", {{"name", "GPU"}, {"compatibility", "nvidia"}, {"registry", registry("Gpu")}}},
        {"mono", {{"name", "Mono"}, {"registry", registry("Mono")}}},
        {"layout",
         {{"name", "Layout"},
          {"options", Json::array({{{"id", "us"}, {"label", "US"},
                                    {"registry", Json::array({workflow_value(kUserKey, "Layout", "us", "String")})}},
                                   {{"id", "uk"}, {"label", "UK"},
                                    {"registry", Json::array({workflow_value(kUserKey, "Layout", "uk", "String")})}}})}}},
        {"region",
         {{"name", "Region"},
          {"registry", registry("Region")},
          {"options", Json::array({{{"id", "us"}, {"label", "US"}, {"apply_script", "Set-Region us"}, {"undo_script", "Undo-Region us"}},
                                   {{"id", "uk"}, {"label", "UK"}, {"apply_script", "Set-Region uk"}, {"undo_script", "Undo-Region uk"}}})}}},
        {"sticky", {{"name", "Sticky"}, {"registry", registry("Sticky", "1", "five")}}},
        {"broken", {{"name", "Broken"}, {"registry", registry("Broken", "five")}}},
        {"restore_only", {{"name", "Restore Only"}, {"undoable", false}, {"registry", registry("RestoreOnly")}}},
        {"old", {{"name", "Old"}, {"deprecated", true}, {"auto_restore_deprecated", true}, {"registry", registry("Old")}}},
    };
}

class WorkflowTest : public SimStandInSandbox {
protected:
    using Dump = std::map<std::string, platform::registry::Value>;

    void SetUp() override {
        SimStandInSandbox::SetUp();
        write_machine_json(R"({"elevated": true, "gpu_name": "AMD Radeon RX 7800 XT"})");
        install_catalogue(workflow_catalogue());
    }

    // One command of the table, run as the dispatcher runs it, its events kept in events_.
    Reply call(std::string_view command, const Json& args = Json::object()) {
        const bridge::CommandSpec* spec = bridge::find_command(bridge::command_table(), command);
        if (spec == nullptr) return fail("command " + std::string(command) + " not found");
        auto prepared = spec->prepare(args, context_);
        if (!prepared) return fail(std::move(prepared).error());
        return prepared->run();
    }

    static Json items(std::initializer_list<const char*> ids) {
        Json list = Json::array();
        for (const char* id : ids) list.push_back(Json{{"id", id}});
        return list;
    }

    // {"event", "payload"} of every event sent so far with one of `names`, in order.
    std::vector<Json> events_named(std::initializer_list<std::string_view> names) {
        std::vector<Json> kept;
        for (const Json& event : events_.events()) {
            for (std::string_view name : names) {
                if (event["event"] == name) kept.push_back(event);
            }
        }
        return kept;
    }
    static Json progress(const std::string& id, int index, int total, const char* status, Json error = nullptr) {
        return Json{{"event", "tweak-progress"},
                    {"payload", {{"id", id}, {"index", index}, {"total", total}, {"status", status}, {"error", error}}}};
    }
    static Json restore_event(const char* status, Json reason = nullptr) {
        return Json{{"event", "restore-point"}, {"payload", {{"status", status}, {"reason", reason}}}};
    }

    // The activity log's messages, oldest first, without their times; every line has one.
    static std::vector<std::string> log_messages() {
        std::vector<std::string> messages;
        for (const std::string& line : activity_log::load_log()) {
            EXPECT_TRUE(line.size() > 11 && line[0] == '[' && line[3] == ':' && line[6] == ':' && line.substr(9, 2) == "] ")
                << line;
            messages.insert(messages.begin(), line.substr(std::min<std::size_t>(line.size(), 11)));
        }
        return messages;
    }

    // The tweak scripts the stand-in ran, in order.
    std::vector<std::string> scripts_run() const {
        std::vector<std::string> scripts;
        std::ifstream in(sim_root() / "journal.log");
        for (std::string line; std::getline(in, line);) {
            const std::string flat = line.substr(line.find('\t') + 1);
            std::string script;
            for (std::size_t i = 0; i < flat.size(); ++i) {
                if (flat[i] == '\\' && i + 1 < flat.size()) {
                    const char next = flat[++i];
                    script += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
                } else {
                    script += flat[i];
                }
            }
            scripts.push_back(std::move(script));
        }
        return scripts;
    }

    // Every value of the simulated registry.
    static Dump registry() {
        Dump dump;
        for (const auto hive : {platform::registry::Hive::LocalMachine, platform::registry::Hive::CurrentUser}) {
            add_key(hive, "", dump);
        }
        return dump;
    }

    // The value a tweak of the catalogue above wrote, when it is there.
    static std::optional<platform::registry::Value> user_value(const std::string& name) {
        auto value = read(platform::registry::Hive::CurrentUser, "Software\\KorvaneWorkflow", name);
        if (!value) return std::nullopt;
        return std::move(value).value();
    }

    RecordingEventSink events_;

private:
    static void add_key(platform::registry::Hive hive, const std::string& subkey, Dump& dump) {
        namespace reg = platform::registry;
        auto key = reg::Key::open(hive, subkey, reg::Access::Read);
        if (!key) return;
        const std::string prefix = std::string(reg::hive_full_name(hive)) + "\\" + subkey + "\\:";
        if (auto values = key->values()) {
            for (const auto& value : *values) dump[prefix + value.name] = value.value;
        }
        if (auto names = key->subkey_names()) {
            for (const auto& name : *names) add_key(hive, subkey.empty() ? name : subkey + "\\" + name, dump);
        }
    }

    testing::ServiceStatesForTests services_{events_};
    bridge::Context context_{events_, services_.states};
};

}  // namespace korvane::testing
