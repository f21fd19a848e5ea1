// No OS code: resolving tweak ids through the catalogue.
#include "tweaks/resolve.h"

#include "core/bridge/json_reader.h"
#include "tweaks/applied_state.h"

namespace korvane::tweaks {
namespace {

// The shared path behind all three public functions: look up, check the option, build the
// definition, parse it, check its registry paths. With `fold_option` false the option is still
// checked and noted, but the definition stays the bare entry.
Result<ResolvedTweak, std::string> resolve_entry(const Catalogue& catalogue, const RegistryRoots& roots,
                                                 const std::string& id, const std::optional<std::string>& option,
                                                 bool fold_option) {
    const Json* entry = catalogue.find(id);
    if (entry == nullptr) return fail("Korvane's catalogue has no tweak \"" + id + "\"");
    // Comes before the option is used, so the steps below only work with an option the entry
    // accepts.
    if (auto problem = option_problem(*entry, option)) return fail(id + ": " + *problem);
    ResolvedTweak resolved;
    resolved.id = id;
    resolved.name = catalogue.name(id);
    resolved.entry = *entry;
    resolved.option = option_in_force(*entry, option);
    resolved.definition = fold_option ? resolve_definition(*entry, option) : *entry;
    auto def = read_tweak_def(resolved.definition);
    if (!def) return fail(id + ": its definition cannot be read: " + def.error());
    // Runs on the parsed definition after folding, so a path that an option brings in is checked
    // too. One refused path refuses the whole tweak.
    for (const RegEntry& value : def->registry) {
        if (auto refused = roots.refusal(value.path)) return fail(id + ": registry: " + *refused);
    }
    resolved.def = std::move(def).value();
    return resolved;
}

}  // namespace

Result<ResolvedTweak, std::string> resolve_tweak(const Catalogue& catalogue, const RegistryRoots& roots,
                                                 const std::string& id, const std::optional<std::string>& option) {
    return resolve_entry(catalogue, roots, id, option, true);
}

Result<ResolvedTweak, std::string> resolve_for_undo(const Catalogue& catalogue, const RegistryRoots& roots,
                                                    const std::string& id) {
    const Json* entry = catalogue.find(id);
    if (entry != nullptr) {
        const auto options = applied_options();
        // A recorded option that the entry no longer accepts is not an error here; control falls
        // through to the unfolded entry.
        if (const auto recorded = options.find(id); recorded != options.end() && !option_problem(*entry, recorded->second)) {
            return resolve_entry(catalogue, roots, id, recorded->second, true);
        }
    }
    // An unknown id also ends here, so that resolve_entry words the refusal.
    return resolve_entry(catalogue, roots, id, std::nullopt, false);
}

Result<void, std::string> check_catalogue(const Catalogue& catalogue, const RegistryRoots& roots) {
    for (const auto& [id, entry] : catalogue.entries().items()) {
        // The bare entry is checked as well because resolve_for_undo can run it. An entry with
        // three options is thus resolved four times.
        if (auto plain = resolve_entry(catalogue, roots, id, std::nullopt, false); !plain) return fail(plain.error());
        const Json* options = bridge::find_member(entry, "options");
        if (options == nullptr || !options->is_array()) continue;
        for (const Json& option : *options) {
            const std::string option_id = entry_text(option, "id");
            if (auto folded = resolve_entry(catalogue, roots, id, option_id, true); !folded) return fail(folded.error());
        }
    }
    return {};
}

}  // namespace korvane::tweaks
