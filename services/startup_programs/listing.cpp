// No OS code: the programs Windows starts at sign-in, from the Run keys and the Startup folders.
#include "services/startup_programs/listing.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/powershell/output_text.h"
#include "core/powershell/runner.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "services/startup_programs/approved_value.h"
#include "core/text/lower_case.h"
#include "services/startup_programs/registry_keys.h"
#include "services/startup_programs/scripts.h"

namespace korvane::services::startup_programs {
namespace {

namespace reg = platform::registry;

// Builds the sorted list of programs that start at sign-in by passing one vector through a chain
// of appenders. Each Run key is read directly, while the Startup folders are listed by a
// PowerShell script whose text output is parsed into entries. Every entry is then matched by name
// with its StartupApproved value to decide whether it is on. A source that cannot be read adds
// nothing and does not stop the others. The registry is only opened for reading here.
constexpr std::uint64_t kFolderScriptTimeoutSecs = 180;

// Drops the error, so callers treat a missing key and one that may not be read alike.
std::optional<reg::Key> open_for_reading(reg::Hive hive, std::string_view subkey) {
    auto key = reg::Key::open(hive, subkey, reg::Access::Read);
    if (!key) return std::nullopt;
    return std::move(key).value();
}

std::string trimmed(std::string_view text) { return std::string(powershell::trim_white_space(text)); }

// The command line a Run value holds: its UTF-16 text without the trailing NULs, the strings of
// a REG_MULTI_SZ joined by line feeds. REG_EXPAND_SZ stays unexpanded, as Windows shows it.
std::optional<std::string> run_value_text(const reg::Value& value) {
    // Any other registry type yields nothing, and append_run_entries then leaves the entry out of
    // the list.
    if (value.type != reg::type::kSz && value.type != reg::type::kExpandSz && value.type != reg::type::kMultiSz) {
        return std::nullopt;
    }
    std::u16string units;
    // Builds each unit low byte first, so 0x41 0x00 becomes u'A'. The i + 1 bound drops an odd
    // last byte: five bytes give two units.
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
        units.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
    }
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    // Must follow the loop that strips trailing NULs, or the terminators would become line feeds
    // too. "a\0b\0\0" is first cut to "a\0b" and then becomes "a\nb".
    if (value.type == reg::type::kMultiSz) std::replace(units.begin(), units.end(), u'\0', u'\n');
    return platform::utf16_to_utf8(units);
}

void append_run_entries(reg::Hive hive, std::string_view run_key, std::string_view approved_key,
                        std::string_view hive_label, std::vector<StartupProgram>& programs) {
    // May stay empty without ending the read: reads_as_enabled gets null then and reports every
    // entry as on.
    const std::optional<reg::Key> approved = open_for_reading(hive, approved_key);
    const std::optional<reg::Key> run = open_for_reading(hive, run_key);
    if (!run) return;
    const auto values = run->values();
    if (!values) return;
    for (const reg::NamedValue& entry : *values) {
        const auto text = run_value_text(entry.value);
        if (!text) continue;
        // Only the command is trimmed. The name stays exactly as the registry holds it, because it
        // is also the lookup key for the StartupApproved value, here and when the entry is
        // switched.
        programs.push_back({entry.name, trimmed(*text), std::string(hive_label),
                            reads_as_enabled(approved ? &*approved : nullptr, entry.name)});
    }
}

void append_folder_entries(std::vector<StartupProgram>& programs) {
    // Each folder has its own switches: the user's under HKCU, the common folder's under HKLM.
    const std::optional<reg::Key> user_approved = open_for_reading(reg::Hive::CurrentUser, kUserApprovedFolderKey);
    const std::optional<reg::Key> common_approved =
        open_for_reading(reg::Hive::LocalMachine, kMachineApprovedFolderKey);
    // A folder listing that fails or hangs costs only the folder entries.
    const auto output = powershell::run_script(kStartupFolderScript, "startup_folder", kFolderScriptTimeoutSecs);
    if (!output) return;
    for (StartupProgram& program : read_folder_listing(*output)) {
        const std::optional<reg::Key>& approved = program.hive == "FolderAll" ? common_approved : user_approved;
        // Replaces the placeholder true set by read_folder_listing. An entry listed as "Foo" is
        // looked up as "Foo.lnk".
        program.enabled = reads_as_enabled(approved ? &*approved : nullptr, shortcut_value_name(program.name));
        programs.push_back(std::move(program));
    }
}

}  // namespace

// Shared with targets_for in the switching code, so the state is read from the same value name it
// is written to.
std::string shortcut_value_name(std::string_view name) { return std::string(name) + std::string(kShortcutExtension); }

Json to_json(const StartupProgram& program) {
    return Json{{"name", program.name}, {"command", program.command}, {"hive", program.hive},
                {"enabled", program.enabled}};
}

std::vector<StartupProgram> read_folder_listing(std::string_view output) {
    std::vector<StartupProgram> programs;
    while (!output.empty()) {
        const auto newline = output.find('\n');
        std::string_view line = output.substr(0, newline);
        // Without a final newline the rest of the text is the last line, and all of it is removed
        // so that the loop ends.
        output.remove_prefix(newline == std::string_view::npos ? output.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);

        std::vector<std::string_view> fields;
        for (std::size_t start = 0;;) {
            // An empty field still counts: "A||||||Folder" splits into "A", "" and "Folder", so a
            // shortcut with an unreadable target keeps its entry.
            const auto separator = line.find(kFieldSeparator, start);
            fields.push_back(line.substr(start, separator == std::string_view::npos ? std::string_view::npos
                                                                                     : separator - start));
            if (separator == std::string_view::npos) break;
            start = separator + kFieldSeparator.size();
        }
        // Also drops blank lines, which split into one empty field.
        if (fields.size() != 3) continue;
        StartupProgram program{trimmed(fields[0]), trimmed(fields[1]), trimmed(fields[2]), true};
        if (program.name.empty()) continue;
        programs.push_back(std::move(program));
    }
    return programs;
}

// Computes each lower-case key once, sorts the pairs by key alone and moves the programs back into
// the same vector. "apple" thus comes before "Zoom", although 'Z' has the smaller code point.
void sort_by_lower_case_name(std::vector<StartupProgram>& programs) {
    std::vector<std::pair<std::u32string, StartupProgram>> keyed;
    keyed.reserve(programs.size());
    for (StartupProgram& program : programs) {
        keyed.emplace_back(korvane::text::lower_case_code_points(program.name), std::move(program));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    programs.clear();
    for (auto& [key, program] : keyed) programs.push_back(std::move(program));
}

std::vector<StartupProgram> list_startup_programs() {
    // The order of the appends matters: among equal names the stable sort keeps HKCU first, then
    // HKLM, its 32-bit key and the folders.
    std::vector<StartupProgram> programs;
    append_run_entries(reg::Hive::CurrentUser, kUserRunKey, kUserApprovedRunKey, "HKCU", programs);
    append_run_entries(reg::Hive::LocalMachine, kMachineRunKey, kMachineApprovedRunKey, "HKLM", programs);
    // The 32-bit programs' machine-wide entries show as "HKLM" too; switching finds their key.
    append_run_entries(reg::Hive::LocalMachine, kMachineRun32Key, kMachineApprovedRun32Key, "HKLM", programs);
    append_folder_entries(programs);
    sort_by_lower_case_name(programs);
    return programs;
}

}  // namespace korvane::services::startup_programs
