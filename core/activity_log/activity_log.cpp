// No OS code: the log file's path, strict reader and compact writer.
#include "core/activity_log/activity_log.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/known_folders.h"

namespace korvane::activity_log {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFolderName = "Korvane";
constexpr const char* kFileName = "audit-log.json";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Missing file or folder: the log simply has not been saved yet.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;

// Set while the file on disk holds lines the page never received: saving then would lose them.
std::atomic<bool> unread_file_on_disk{false};

// The log file's path, its folder created on the way; nothing when either step fails.
std::optional<fs::path> log_file_path() {
    const auto roaming = platform::roaming_app_data_folder();
    if (!roaming) return std::nullopt;
    const fs::path folder = *roaming / kFolderName;
    if (!platform::create_folder_tree(folder)) return std::nullopt;
    return folder / kFileName;
}

}  // namespace

// A JSON array of strings with optional white space around it, or nothing. The JSON parser
// silently skips a byte-order mark and takes a NUL byte for the end of the input, so that
// "[]\0[]" would pass; neither byte belongs in the file.
std::optional<std::vector<std::string>> parse_log_file(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom) || bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!document.is_array()) return std::nullopt;
    std::vector<std::string> lines;
    lines.reserve(document.size());
    for (nlohmann::json& element : document) {
        if (!element.is_string()) return std::nullopt;
        lines.push_back(std::move(element.get_ref<std::string&>()));
    }
    return lines;
}

// Compact, non-ASCII kept as UTF-8. Replacing invalid UTF-8 (never present in lines that came
// in as JSON) rather than throwing keeps dump() exception-free.
std::string log_file_text(const std::vector<std::string>& entries) {
    return nlohmann::json(entries).dump(-1, ' ', /*ensure_ascii=*/false,
                                        nlohmann::json::error_handler_t::replace);
}

Result<std::vector<std::string>, std::string> load_log_checked() {
    const auto path = log_file_path();
    if (!path) return std::vector<std::string>{};
    const auto bytes = platform::read_whole_file(*path);
    if (!bytes && bytes.error().code != kFileNotFound && bytes.error().code != kPathNotFound) {
        unread_file_on_disk = true;
        return fail("Cannot read the activity log: " + bytes.error().message);
    }
    unread_file_on_disk = false;
    if (!bytes) return std::vector<std::string>{};
    return parse_log_file(*bytes).value_or(std::vector<std::string>{});
}

std::vector<std::string> load_log() {
    auto lines = load_log_checked();
    if (!lines) return {};
    return std::move(lines).value();
}

Result<void, std::string> save_log(const std::vector<std::string>& entries) {
    const auto path = log_file_path();
    if (!path) return fail(std::string("Cannot resolve AppData path"));
    if (unread_file_on_disk) return fail(std::string("The activity log could not be read, so it is kept as it is"));
    if (auto written = platform::replace_file_atomically(*path, log_file_text(entries)); !written) {
        return fail(written.error().message);
    }
    return {};
}

}  // namespace korvane::activity_log
