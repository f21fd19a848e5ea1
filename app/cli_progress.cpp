// No OS code: progress of a batch on standard error.
#include "app/cli_progress.h"

#include "tweaks/batch.h"

namespace korvane::app {
namespace {

// Turns the progress events of a running batch into output in one of three styles. Each payload
// goes to event, which counts finished items in finished_ and then writes a JSON line, a plain
// line or a redrawn bar. The bar relies on drawn_length_ to wipe what the previous text left on
// its line, and finish must follow the last event so that later output starts on a new line.
constexpr std::size_t kBarWidth = 24;
// The bar with its brackets and spaces takes 29 columns and a name up to 40, which leaves 11 for
// the counts, as in "12/345".
constexpr std::size_t kNameWidth = 40;  // the whole line stays within 80 columns

std::string text_of(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    return found != payload.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A missing, negative or non-integer value reads as 0, which draw_bar takes as a total without
// dividing by it.
std::size_t number_of(const Json& payload, const char* key) {
    const auto found = payload.find(key);
    return found != payload.end() && found->is_number_unsigned() ? found->get<std::size_t>() : 0;
}

// Cuts at a character boundary of UTF-8 text.
std::string shortened(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // Room for the three dots: with a limit of 40 the cut starts at byte 37 and moves back while
    // it stands on a continuation byte. The limit must be at least 3, or the subtraction wraps.
    std::size_t cut = limit - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

}  // namespace

std::string ProgressReport::display_name(const std::string& id) const {
    return id == tweaks::kExplorerRestartId ? "Restart Explorer" : catalogue_.name(id);
}

void ProgressReport::draw_bar(std::size_t finished, std::size_t total, const std::string& current) {
    // Integer division rounds down: 3 of 10 fills 3 * 24 / 10 = 7 cells. The minimum keeps the
    // unfilled count from wrapping when more items finish than the total says.
    const std::size_t filled = total == 0 ? kBarWidth : std::min(kBarWidth, finished * kBarWidth / total);
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
                       std::to_string(finished) + "/" + std::to_string(total);
    if (!current.empty()) line += "  " + shortened(current, kNameWidth);
    rewrite_line(line);
    err_ << std::flush;
    bar_drawn_ = true;
}

// Over the bar's line; spaces cover what a longer line left (no terminal escapes, which an older
// Windows console prints as they are).
void ProgressReport::rewrite_line(const std::string& line) {
    err_ << "\r" << line;
    // A 50-byte line over one of 70 gets 20 spaces.
    if (line.size() < drawn_length_) err_ << std::string(drawn_length_ - line.size(), ' ');
    drawn_length_ = line.size();
}

void ProgressReport::event(const Json& payload) {
    const std::string id = text_of(payload, "id");
    const std::string status = text_of(payload, "status");
    const std::size_t total = number_of(payload, "total");
    const std::string name = display_name(id);
    const bool started = status == busy_status_;
    // Any status other than the busy one counts as an end, so failed items move the bar too.
    if (!started) ++finished_;
    switch (style_) {
        case ProgressStyle::JsonLines:
            err_ << Json{{"event", "tweak-progress"}, {"payload", payload}}.dump(-1, ' ', false,
                                                                                Json::error_handler_t::replace)
                 << "\n"
                 << std::flush;
            return;
        case ProgressStyle::Lines:
            if (started) return;
            err_ << "[" << finished_ << "/" << total << "] " << name << ": " << status;
            if (status == "error") err_ << " - " << text_of(payload, "error");
            err_ << "\n" << std::flush;
            return;
        case ProgressStyle::Bar:
            if (status == "error") {
                rewrite_line("x " + name + " - " + text_of(payload, "error"));
                err_ << "\n";
                // The newline keeps the error on screen, and the bar restarts on an empty line
                // with nothing to cover.
                drawn_length_ = 0;
            }
            draw_bar(finished_, total, started ? name : std::string());
            return;
    }
}

void ProgressReport::finish() {
    if (style_ == ProgressStyle::Bar && bar_drawn_) err_ << "\n" << std::flush;
}

}  // namespace korvane::app
