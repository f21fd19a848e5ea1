// No OS code: the activity log's file format. The input is read as a log file's bytes; what the
// loader accepts, written back by the writer, loads as the same lines. The input's own lines are
// also written and loaded: lines that are valid UTF-8 (everything the page can send) survive the
// file unchanged, whatever characters they hold.
#include <string>
#include <string_view>
#include <vector>

#include "core/activity_log/activity_log.h"
#include "core/powershell/output_text.h"
#include "fuzz/fuzz_check.h"

namespace activity_log = korvane::activity_log;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = korvane::fuzz::as_text(data, size);

    if (const auto lines = activity_log::parse_log_file(bytes)) {
        const auto reloaded = activity_log::parse_log_file(activity_log::log_file_text(*lines));
        FUZZ_CHECK(reloaded.has_value());
        FUZZ_CHECK(*reloaded == *lines);
    }

    std::vector<std::string> lines;
    bool all_valid = true;
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        all_valid = all_valid && korvane::powershell::decode_strict(line).has_value();
        lines.emplace_back(line);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    }
    const auto reloaded = activity_log::parse_log_file(activity_log::log_file_text(lines));
    // Even lines with invalid UTF-8 leave a loadable file (the bad bytes replaced).
    FUZZ_CHECK(reloaded.has_value());
    FUZZ_CHECK(reloaded->size() == lines.size());
    if (all_valid) FUZZ_CHECK(*reloaded == lines);
    return 0;
}
