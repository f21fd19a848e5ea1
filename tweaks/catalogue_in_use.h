// No OS code: the catalogue the core applies tweaks from. It starts as the catalogue built into
// the program; a refresh from the web service replaces it only once the core itself has fetched
// it, verified its signature and found it no older than the one in use (services/web_service).
// Callers send tweak ids and option ids; every definition is resolved from here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tweaks/catalogue.h"
#include "tweaks/registry_roots.h"

namespace korvane::tweaks {

inline constexpr std::string_view kBuiltInSource = "built-in";
inline constexpr std::string_view kServiceSource = "service";

struct CatalogueInUse {
    Catalogue catalogue;
    std::uint32_t version = 0;
    std::string source;  // kBuiltInSource or kServiceSource
};

// Start-up: the program's own catalogue and its version. The registry keys it writes become the
// only ones any catalogue may write. Replaces whatever was in use (tests install their own).
void install_builtin_catalogue(Catalogue builtin, std::uint32_t version);

// The catalogue in use; an empty built-in one before start-up installed any.
std::shared_ptr<const CatalogueInUse> catalogue_in_use();
std::uint32_t builtin_catalogue_version();
// The keys the built-in catalogue writes.
std::shared_ptr<const RegistryRoots> registry_roots();

// Makes `next` the catalogue in use when its version is not below the built-in one nor the one
// in use, and every definition in it reads and writes only within the registry roots. The
// refusal says why ("version 3 is older than the catalogue in use, version 5").
Result<void, std::string> adopt_catalogue(CatalogueInUse next);

// Whether `next` could be adopted now (the same checks, nothing changed).
Result<void, std::string> check_adoptable(const CatalogueInUse& next);

}  // namespace korvane::tweaks
