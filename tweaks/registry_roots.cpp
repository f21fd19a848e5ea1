// No OS code: the keys a catalogue may write.
#include "tweaks/registry_roots.h"

#include "core/bridge/json_reader.h"
#include "tweaks/catalogue.h"
#include "tweaks/registry_path.h"

namespace korvane::tweaks {
namespace {

namespace reg = platform::registry;

std::string_view short_hive_name(reg::Hive hive) {
    switch (hive) {
        case reg::Hive::ClassesRoot: return "hkcr";
        case reg::Hive::CurrentUser: return "hkcu";
        case reg::Hive::LocalMachine: return "hklm";
        case reg::Hive::Users: return "hku";
    }
    // Reached only by a value outside the four cases above.
    return "?";
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The paths of every registry entry of a list ("registry" of an entry or an option).
template <class Visit>
void each_path(const Json* registry, Visit visit) {
    // A missing list, or one that is not an array, counts as having no paths.
    if (registry == nullptr || !registry->is_array()) return;
    for (const Json& entry : *registry) {
        // An entry whose "Path" is missing or not a string is passed over without an error.
        if (const Json* path = bridge::find_member(entry, "Path"); path != nullptr && path->is_string()) {
            visit(path->get<std::string>());
        }
    }
}

}  // namespace

// Gives every accepted spelling of a key the same text, so that plain string comparison is enough:
// "HKEY_LOCAL_MACHINE\SOFTWARE\Foo\" and "hklm:\software\foo" both become "hklm\software\foo".
// Only ASCII letters are folded; other bytes must match exactly.
std::optional<std::string> canonical_key(std::string_view path) {
    const auto parsed = parse_registry_path(path);
    if (!parsed) return std::nullopt;
    std::string key(short_hive_name(parsed->hive));
    std::string_view rest = parsed->subkey;
    while (rest.ends_with('\\')) rest.remove_suffix(1);
    // A bare hive such as "HKLM:\" yields just "hklm".
    if (rest.empty()) return key;
    std::size_t start = 0;
    while (start <= rest.size()) {
        // The last part has no "\" after it, so find gives npos and the minimum cuts it at the end
        // of the text. For "a\b" the parts end at 1 and 3; start then becomes 4, past the size of
        // 3, and the loop stops.
        const std::size_t end = std::min(rest.find('\\', start), rest.size());
        const std::string_view part = rest.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        key += '\\';
        for (const char c : part) key += ascii_lower(c);
        start = end + 1;
    }
    return key;
}

RegistryRoots RegistryRoots::of_catalogue(const Catalogue& catalogue) {
    RegistryRoots roots;
    const auto add = [&roots](const std::string& path) {
        // A path without a canonical form adds nothing, and repeated keys collapse in the set.
        if (auto key = canonical_key(path)) roots.keys_.insert(std::move(*key));
    };
    for (const auto& [id, entry] : catalogue.entries().items()) {
        each_path(bridge::find_member(entry, "registry"), add);
        const Json* options = bridge::find_member(entry, "options");
        // The entry's own registry list has already been added, so an entry without options loses
        // nothing here.
        if (options == nullptr || !options->is_array()) continue;
        for (const Json& option : *options) each_path(bridge::find_member(option, "registry"), add);
    }
    return roots;
}

std::optional<std::string> RegistryRoots::refusal(std::string_view path) const {
    const auto key = canonical_key(path);
    if (!key) return "\"" + std::string(path) + "\" is not a registry key path";
    // Looks for the exact key, so a subkey of a listed key is refused too. The message quotes the
    // path as the caller spelled it.
    if (!keys_.contains(*key)) {
        return "\"" + std::string(path) + "\" is not one of the registry keys Korvane's built-in catalogue writes";
    }
    return std::nullopt;
}

}  // namespace korvane::tweaks
