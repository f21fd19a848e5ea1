// No OS code: compiled-in settings with the platform's override.
#include "core/config/config.h"

#include "build_settings.h"
#include "platform/setting_override.h"

namespace korvane::app {
namespace {

// Each setting is asked of the platform by name first and falls back to the compiled-in value.
// Nothing is kept between calls, so load_settings looks every override up again.
std::string setting(const char* name, const char* built_in) {
    return platform::setting_override(name).value_or(built_in);
}

}  // namespace

std::string_view version() { return KORVANE_BUILD_VERSION; }

Settings load_settings() {
    // The values fill Settings by position and are all strings, so a swapped pair would still
    // compile; keep the order of the fields.
    return Settings{
        setting("KORVANE_SERVICE_URL", KORVANE_BUILD_SERVICE_URL),
        setting("KORVANE_WEBSITE_URL", KORVANE_BUILD_WEBSITE_URL),
        setting("KORVANE_APP_ID", KORVANE_BUILD_APP_ID),
        setting("KORVANE_UPDATE_PUBKEY", KORVANE_BUILD_UPDATE_PUBKEY),
        setting("KORVANE_CATALOGUE_PUBKEY", KORVANE_BUILD_CATALOGUE_PUBKEY),
    };
}

std::string version_line() {
    std::string line = std::string(kProductName) + " " + KORVANE_BUILD_VERSION;
    const std::string_view test_label = KORVANE_BUILD_TEST_LABEL;
    // Shows the service address in effect, after any override.
    if (!test_label.empty()) line += " (" + std::string(test_label) + ", service " + load_settings().service_url + ")";
    return line;
}

}  // namespace korvane::app
