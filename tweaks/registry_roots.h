// No OS code: the registry keys that a catalogue may write. A refreshed catalogue is signed by
// the vendor, but the key that signs it is one secret away from writing any value in any hive as
// administrator (a Run key, a service's ImagePath, a debugger for a system program). So every
// catalogue, the built-in one included, may set values only under the keys that the built-in
// catalogue of this build writes: the list is derived from it once, at start-up, and kept here.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvane::tweaks {

class Catalogue;

// One spelling of a key path: the short hive name, then the subkey in lower case, one "\"
// between parts ("hklm\software\policies\microsoft\windows\system"). Nothing when the text is
// not a key path: an unknown hive, or an empty, "." or ".." part.
std::optional<std::string> canonical_key(std::string_view path);

class RegistryRoots {
public:
    RegistryRoots() = default;
    // Exactly the keys that the catalogue's entries and their options write (subkeys of them are
    // other keys, and are not included).
    static RegistryRoots of_catalogue(const Catalogue& catalogue);

    // Why a value under `path` may not be written, or nothing when it may.
    std::optional<std::string> refusal(std::string_view path) const;
    const std::set<std::string>& keys() const { return keys_; }

private:
    std::set<std::string> keys_;
};

}  // namespace korvane::tweaks
