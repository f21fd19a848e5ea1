// No OS code: the catalogue in use, shared by every command.
#include "tweaks/catalogue_in_use.h"

#include <mutex>

#include "tweaks/resolve.h"

namespace korvane::tweaks {
namespace {

// Holds the process-wide catalogue as immutable snapshots behind one mutex. Start-up installs the
// built-in catalogue with its version and registry roots; later adoptions swap just the catalogue
// in use, so the roots and the built-in version stay as limits for what may follow. Readers copy a
// shared pointer under the lock and then work without it, and a snapshot lives on for its holders
// after being replaced.
struct CatalogueStore {
    std::mutex mutex;
    std::shared_ptr<const CatalogueInUse> in_use =
        std::make_shared<const CatalogueInUse>(CatalogueInUse{Catalogue(), 0, std::string(kBuiltInSource)});
    std::uint32_t builtin_version = 0;
    // Written at start-up before any command runs; read by every resolution after.
    std::shared_ptr<const RegistryRoots> roots = std::make_shared<const RegistryRoots>();
};

CatalogueStore& catalogue_store() {
    static CatalogueStore instance;
    return instance;
}

}  // namespace

void install_builtin_catalogue(Catalogue builtin, std::uint32_t version) {
    CatalogueStore& s = catalogue_store();
    // The roots have to be computed before the next line moves the catalogue away.
    auto roots = std::make_shared<const RegistryRoots>(RegistryRoots::of_catalogue(builtin));
    auto in_use = std::make_shared<const CatalogueInUse>(CatalogueInUse{std::move(builtin), version, std::string(kBuiltInSource)});
    const std::lock_guard lock(s.mutex);
    s.roots = std::move(roots);
    s.in_use = std::move(in_use);
    s.builtin_version = version;
}

std::shared_ptr<const CatalogueInUse> catalogue_in_use() {
    CatalogueStore& s = catalogue_store();
    const std::lock_guard lock(s.mutex);
    return s.in_use;
}

std::uint32_t builtin_catalogue_version() {
    CatalogueStore& s = catalogue_store();
    const std::lock_guard lock(s.mutex);
    return s.builtin_version;
}

std::shared_ptr<const RegistryRoots> registry_roots() {
    CatalogueStore& s = catalogue_store();
    const std::lock_guard lock(s.mutex);
    return s.roots;
}

// The getters each take the store's mutex, which is not recursive, so this must not be called with
// it held. An equal version passes: with 5 in use, 5 is accepted and 4 refused.
Result<void, std::string> check_adoptable(const CatalogueInUse& next) {
    const auto current = catalogue_in_use();
    const std::uint32_t builtin = builtin_catalogue_version();
    if (next.version < builtin) {
        return fail("version " + std::to_string(next.version) + " is older than the built-in catalogue, version " +
                    std::to_string(builtin));
    }
    if (next.version < current->version) {
        return fail("version " + std::to_string(next.version) + " is older than the catalogue in use, version " +
                    std::to_string(current->version));
    }
    return check_catalogue(next.catalogue, *registry_roots());
}

Result<void, std::string> adopt_catalogue(CatalogueInUse next) {
    if (auto adoptable = check_adoptable(next); !adoptable) return adoptable;
    CatalogueStore& s = catalogue_store();
    auto replacement = std::make_shared<const CatalogueInUse>(std::move(next));
    // With 5 in use, refreshes to 6 and 7 can both pass the first check; if 7 lands first, 6 is
    // refused here.
    const std::lock_guard lock(s.mutex);
    // Checked again under the lock: two refreshes at once must not step the version back.
    if (replacement->version < s.in_use->version) {
        return fail("version " + std::to_string(replacement->version) + " is older than the catalogue in use, version " +
                    std::to_string(s.in_use->version));
    }
    s.in_use = std::move(replacement);
    return {};
}

}  // namespace korvane::tweaks
