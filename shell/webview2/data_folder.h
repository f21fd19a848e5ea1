// No OS code: where the web view keeps its profile (local storage, cache).
#pragma once

#include <filesystem>
#include <optional>

#include "platform/session_user.h"

namespace korvane::shell::webview2 {

// "<local application data>\Korvane\WebView" of the user signed in to the session. When another
// account runs Korvane (a standard user elevated it with an administrator's password), parts of
// the web view work as the signed-in user, who cannot enter the administrator's profile, while an
// elevated administrator may enter every profile: the signed-in user's folder is one both
// accounts can use, and it keeps the page's storage with the person at the screen. Otherwise
// this process's own folder. Nothing when neither is known.
std::optional<std::filesystem::path> web_view_data_folder(const std::optional<std::filesystem::path>& own_local_app_data,
                                                          const std::optional<platform::SessionUsers>& users);

}  // namespace korvane::shell::webview2
