// No OS code: the page's files, compiled into the program, looked up by request path.
#pragma once

#include <optional>
#include <string_view>

namespace korvane::shell {

struct Asset {
    std::string_view body;
    std::string_view mime_type;
};

// The embedded file for a raw URL path as received ("/", "/index.html", "/assets/index-x.js"):
// query and fragment already stripped, percent-encoding NOT decoded. "/" means "/index.html".
// Anything that is not exactly the path of an embedded file is nullopt (a 404): only paths made
// of [A-Za-z0-9._/-] with no empty, "." or ".." segment are looked up at all, so encoded
// separators, encoded dots, backslashes, NULs and drive paths never reach the table.
std::optional<Asset> find_asset(std::string_view request_path);

// The Content-Type for a file name, by its extension; text types carry charset=utf-8.
std::string_view mime_type_for(std::string_view file_name);

}  // namespace korvane::shell
