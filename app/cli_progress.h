// No OS code: how a running batch is shown on standard error: a bar with the current tweak on a
// terminal, one JSON line per event with --json, otherwise one plain line per finished item.
#pragma once

#include <ostream>
#include <string>

#include "tweaks/catalogue.h"
#include "core/bridge/json.h"

namespace korvane::app {

enum class ProgressStyle { Bar, JsonLines, Lines };

class ProgressReport {
public:
    // `busy_status` is the start status of the batch's items ("applying" or "undoing").
    ProgressReport(std::ostream& err, ProgressStyle style, const tweaks::Catalogue& catalogue, std::string busy_status)
        : err_(err), style_(style), catalogue_(catalogue), busy_status_(std::move(busy_status)) {}

    // One "tweak-progress" payload: {"id", "index", "total", "status", "error"}.
    void event(const Json& payload);
    // Ends the bar's line; nothing for the other styles.
    void finish();

private:
    std::string display_name(const std::string& id) const;
    void draw_bar(std::size_t finished, std::size_t total, const std::string& current);
    void rewrite_line(const std::string& line);

    std::ostream& err_;
    ProgressStyle style_;
    const tweaks::Catalogue& catalogue_;
    std::string busy_status_;
    std::size_t finished_ = 0;
    bool bar_drawn_ = false;
    std::size_t drawn_length_ = 0;
};

}  // namespace korvane::app
