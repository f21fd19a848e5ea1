// No OS code: the table the build generates from the page's build output (cmake/embed_page.mjs).
#pragma once

#include <span>
#include <string_view>

namespace korvane::shell {

struct EmbeddedFile {
    std::string_view path;  // "/index.html", "/assets/index-x.js"
    std::string_view body;
};

// Every file of the page, sorted by path (byte order).
std::span<const EmbeddedFile> embedded_page_files();

}  // namespace korvane::shell
