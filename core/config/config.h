// No OS code: the application's static configuration.
#pragma once

#include <string>
#include <string_view>

namespace korvane::app {

inline constexpr std::string_view kProductName = "Korvane";
inline constexpr std::string_view kProductDescription = "Korvane - Windows Optimization Tool";

// The version the updater compares with the update manifest's.
std::string_view version();

// Settings are compiled in; on the simulated host an environment variable of the same name
// overrides each one.
struct Settings {
    std::string service_url;       // KORVANE_SERVICE_URL: the web service's base address
    std::string website_url;       // KORVANE_WEBSITE_URL
    std::string app_id;            // KORVANE_APP_ID: reverse-domain application identifier
    std::string update_pubkey;     // KORVANE_UPDATE_PUBKEY: minisign key line for updates
    std::string catalogue_pubkey;  // KORVANE_CATALOGUE_PUBKEY: minisign key line for the catalogue
};

Settings load_settings();

// What `korvane --version` prints: "Korvane 0.1.79"; a test build adds what it is and the service
// it talks to, "Korvane 0.1.79 (test build: development keys, service http://127.0.0.1:8790)",
// so that a build made to trust the development keys cannot pass for a release.
std::string version_line();

}  // namespace korvane::app
