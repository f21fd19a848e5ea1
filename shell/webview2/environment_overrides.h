// Windows only: the WebView2 loader's settings that come from the environment.
#pragma once

namespace korvane::shell::webview2 {

// Removes every WEBVIEW2_* variable (WEBVIEW2_BROWSER_EXECUTABLE_FOLDER,
// WEBVIEW2_USER_DATA_FOLDER, WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS,
// WEBVIEW2_RELEASE_CHANNEL_PREFERENCE, the script-debugger ones, and any the loader learns later)
// from this process's environment, whatever the case of its name. The loader and the browser
// processes it starts honour them over what the program asks for: an elevated Korvane would run
// a browser from a folder the user chose, with the user's switches, on a profile of the user's
// choosing. The program decides these itself (the installed runtime, its own data folder).
void remove_environment_overrides();

}  // namespace korvane::shell::webview2
