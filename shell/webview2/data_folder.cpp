// No OS code: where the web view keeps its profile.
#include "shell/webview2/data_folder.h"

namespace korvane::shell::webview2 {

// Prefers the signed-in user's folder only when a different account is known to run the process;
// otherwise this process's own comes first, and either one stands in when the other is missing.
std::optional<std::filesystem::path> web_view_data_folder(const std::optional<std::filesystem::path>& own_local_app_data,
                                                          const std::optional<platform::SessionUsers>& users) {
    const std::optional<std::filesystem::path> signed_in = users ? users->signed_in_local_app_data : std::nullopt;
    const bool another_account = users && !users->same_account;
    std::optional<std::filesystem::path> base = another_account && signed_in ? signed_in : own_local_app_data;
    // Without session details signed_in is empty too, so nothing is returned.
    if (!base) base = signed_in;
    if (!base) return std::nullopt;
    return *base / "Korvane" / "WebView";
}

}  // namespace korvane::shell::webview2
