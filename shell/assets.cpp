// No OS code: lookup of the embedded page files.
#include "shell/assets.h"

#include <algorithm>
#include <array>
#include <utility>

#include "shell/embedded_page.h"

namespace korvane::shell {
namespace {

// Answers a request path with the body and content type of a page file held in the embedded table.
// find_asset maps "/" to the index page, has plain_path vet the characters and segments, then
// binary-searches the table and asks mime_type_for about the path it found. Nothing is decoded or
// normalised on the way, so a path matches byte for byte or not at all.
bool allowed_path_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '/';
}

// "/a/b.js": a leading slash, then segments that are neither empty, "." nor "..".
bool plain_path(std::string_view path) {
    if (path.size() < 2 || path.front() != '/') return false;
    if (!std::all_of(path.begin(), path.end(), allowed_path_char)) return false;
    std::string_view rest = path.substr(1);
    while (true) {
        const auto slash = rest.find('/');
        // Without a further slash, npos makes this the whole remainder, so the last segment is
        // checked too: "/a/" ends in an empty one and is refused.
        const std::string_view segment = rest.substr(0, slash);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace

std::string_view mime_type_for(std::string_view file_name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".webmanifest", "application/manifest+json; charset=utf-8"},
    }};
    // Cutting at the last slash keeps a folder's dot from counting: "/v1.2/readme" has no
    // extension.
    const auto slash = file_name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot != std::string_view::npos) {
        // From the last dot on, case-sensitive: "a.min.js" gives ".js", while ".JS" matches no
        // row.
        const std::string_view extension = base.substr(dot);
        for (const auto& [known, type] : kTypes) {
            if (extension == known) return type;
        }
    }
    return "application/octet-stream";
}

std::optional<Asset> find_asset(std::string_view request_path) {
    if (request_path == "/") request_path = "/index.html";
    if (!plain_path(request_path)) return std::nullopt;
    const auto files = embedded_page_files();
    // Relies on the table being sorted by path; the result is merely the first entry not below the
    // request, hence the equality test.
    const auto found = std::lower_bound(files.begin(), files.end(), request_path,
                                        [](const EmbeddedFile& file, std::string_view path) { return file.path < path; });
    if (found == files.end() || found->path != request_path) return std::nullopt;
    return Asset{found->body, mime_type_for(found->path)};
}

}  // namespace korvane::shell
