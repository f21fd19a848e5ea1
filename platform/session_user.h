// No OS code: the user signed in to this session, against the user this process runs as.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvane::platform {

// The two differ when a standard user elevated the program with an administrator's password:
// the process (and its HKEY_CURRENT_USER and profile folders) is then the administrator's, while
// the desktop, its shell and everything the user sees belong to the signed-in user.
struct SessionUsers {
    std::string process_user;    // DOMAIN\name
    std::string signed_in_user;  // DOMAIN\name of the session's user
    bool same_account = true;
    // The signed-in user's local application-data folder, when it can be found.
    std::optional<std::filesystem::path> signed_in_local_app_data;
};

// Nothing when the session's user cannot be read (no interactive session). The simulated host
// has one user, who is both.
std::optional<SessionUsers> session_users();

}  // namespace korvane::platform
