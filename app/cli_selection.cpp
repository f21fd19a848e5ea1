// No OS code: reading and writing selection files. The reader parses through a SAX handler that
// notes the line of every value, so that a refusal names the line it is about.
#include "app/cli_selection.h"

#include <iterator>
#include <map>
#include <set>

#include "core/bridge/json.h"
#include "core/bridge/json_reader.h"

namespace korvane::app {
namespace {

// A character iterator that publishes how far the parser has read.
class TrackedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Copies share the address of one outside pointer, so whichever copy the parser advances moves
    // the same read position. That pointer must outlive the iterators.
    TrackedIterator(const char* at, const char** read_up_to) : at_(at), read_up_to_(read_up_to) {}
    reference operator*() const { return *at_; }
    // The published position is one past the last character consumed: stepping over index 4
    // publishes index 5. The postfix form goes through here, so it publishes too.
    TrackedIterator& operator++() {
        *read_up_to_ = ++at_;
        return *this;
    }
    TrackedIterator operator++(int) {
        TrackedIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char** read_up_to_;
};

// Builds the document with nlohmann's own DOM handler and keeps, per JSON pointer, the line where
// the value (or, inside an object, its member name) stands. Refuses a member name given twice.
class LineNotingHandler {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

    // The `false` turns off exceptions in the DOM builder, which then reports failure by its
    // return value. It writes straight into `result`, so that, the text and the read position must
    // outlive the handler.
    LineNotingHandler(Json& result, std::string_view text, const char** read_up_to)
        : dom_(result, false), text_(text), read_up_to_(read_up_to) {}

    // A scalar is noted first and then handed to the DOM builder, whose answer decides whether
    // parsing goes on. Each value must be noted exactly once, because noting also advances the
    // array index.
    bool null() { return note_value() && dom_.null(); }
    bool boolean(bool value) { return note_value() && dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return note_value() && dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return note_value() && dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return note_value() && dom_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return note_value() && dom_.string(value); }
    bool binary(Json::binary_t& value) { return note_value() && dom_.binary(value); }
    bool start_object(std::size_t size) {
        // Taken before noting, which moves an enclosing array on to its next index. For the first
        // tweak this gives "/tweaks/0"; taken afterwards it would be "/tweaks/1", and its members
        // would be filed under the wrong element.
        const std::string path = value_path();
        if (!note_value()) return false;
        // Pushed only after the object itself is noted, since noting works on the frame at the
        // back, which must still be the parent's.
        frames_.push_back({path, true, 0, {}, {}, 0});
        return dom_.start_object(size);
    }
    bool key(Json::string_t& name) {
        Frame& frame = frames_.back();
        const std::size_t line = current_line();
        if (!frame.names.insert(name).second) {
            error_ = SelectionError{line, "\"" + name + "\" is given twice in the same object"};
            return false;
        }
        // Held until the value arrives, which may be on a later line than its name.
        frame.pending_name = name;
        frame.pending_line = line;
        return dom_.key(name);
    }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t size) {
        const std::string path = value_path();
        if (!note_value()) return false;
        frames_.push_back({path, false, 0, {}, {}, 0});
        return dom_.start_array(size);
    }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& failure) {
        // The position counts characters read, so after 12 of them the last is at offset 11. Zero
        // is kept apart because the unsigned subtraction would wrap.
        error_ = SelectionError{line_at(position == 0 ? 0 : position - 1), syntax_reason(failure.what())};
        return false;
    }

    const std::optional<SelectionError>& error() const { return error_; }
    // The line of the value at `pointer` ("" the document, "/tweaks/0/id"), or 0 when unknown.
    std::size_t line_of(const std::string& pointer) const {
        const auto found = lines_.find(pointer);
        return found == lines_.end() ? 0 : found->second;
    }

private:
    // One open object or array, the innermost at the back of `frames_`. Arrays use `next_index`,
    // objects use `names` and the pending pair. Frames are filled by position, so the order of
    // these members matters.
    struct Frame {
        std::string path;
        bool object;
        std::size_t next_index;
        std::set<std::string> names;
        std::string pending_name;
        std::size_t pending_line;
    };

    // JSON Pointer escaping in a single pass, so that an added "~" is not escaped again: "a/b~c"
    // becomes "a~1b~0c". Unescaped, a member "a/b" would share its path with a member "b" inside
    // "a".
    static std::string escape_pointer(const std::string& name) {
        std::string escaped;
        for (char c : name) {
            if (c == '~') escaped += "~0";
            else if (c == '/') escaped += "~1";
            else escaped += c;
        }
        return escaped;
    }

    // nlohmann's text: "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>".
    static std::string syntax_reason(std::string_view what) {
        // Searching from the column skips the position text; further colons stay in the reason. A
        // message without a column is kept whole.
        const auto column = what.find("column ");
        if (column != std::string_view::npos) {
            const auto colon = what.find(": ", column);
            if (colon != std::string_view::npos) return std::string(what.substr(colon + 2));
        }
        return std::string(what);
    }

    // The path of the value about to be noted: inside "/tweaks/0" with "id" pending it is
    // "/tweaks/0/id". It is stale for an array element once that element is noted.
    std::string value_path() const {
        if (frames_.empty()) return "";
        const Frame& frame = frames_.back();
        return frame.path + "/" + (frame.object ? escape_pointer(frame.pending_name) : std::to_string(frame.next_index));
    }

    bool note_value() {
        const std::string path = value_path();
        std::size_t line = current_line();
        if (!frames_.empty()) {
            Frame& frame = frames_.back();
            // A member takes the line of its name, while an array element or the document takes
            // the line the parser has reached. The index advances nowhere else.
            if (frame.object) line = frame.pending_line;
            else ++frame.next_index;
        }
        lines_.emplace(path, line);
        return true;
    }

    std::size_t current_line() { return line_at(static_cast<std::size_t>(*read_up_to_ - text_.data())); }

    // Lines are counted forward from the last answer, so the whole parse counts each byte once.
    std::size_t line_at(std::size_t offset) {
        offset = std::min(offset, text_.size());
        // Counting only runs forward, so an offset behind the last answer starts again from the
        // top.
        if (offset < counted_to_) {
            counted_to_ = 0;
            counted_line_ = 1;
        }
        for (; counted_to_ < offset; ++counted_to_) {
            if (text_[counted_to_] == '\n') ++counted_line_;
        }
        return counted_line_;
    }

    Dom dom_;
    std::string_view text_;
    const char** read_up_to_;
    std::vector<Frame> frames_;
    std::map<std::string, std::size_t> lines_;
    std::optional<SelectionError> error_;
    // `counted_line_` is one more than the number of newlines before `counted_to_`; the two must
    // change together.
    std::size_t counted_to_ = 0;
    std::size_t counted_line_ = 1;
};

// JSON quoting keeps line breaks escaped, so a refusal stays on one line. Invalid UTF-8 is
// replaced, where the default handler would throw.
std::string quoted_text(const std::string& text) { return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); }

// How a value that has the wrong kind is named in a refusal.
std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "the text " + quoted_text(value.get<std::string>());
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "the number " + value.dump();
    }
}

}  // namespace

Result<Selection, SelectionError> read_selection(std::string_view text) {
    Json document;
    const char* read_up_to = text.data();
    LineNotingHandler handler(document, text, &read_up_to);
    const bool parsed = Json::sax_parse(TrackedIterator(text.data(), &read_up_to),
                                        TrackedIterator(text.data() + text.size(), &read_up_to), &handler);
    if (!parsed || handler.error()) {
        return fail(handler.error().value_or(SelectionError{1, "the file is not JSON"}));
    }
    const auto refuse = [&handler](const std::string& pointer, std::string reason) {
        return fail(SelectionError{handler.line_of(pointer), std::move(reason)});
    };

    if (!document.is_object()) return refuse("", "not a selection file: the file must hold one JSON object");
    const Json* format = bridge::find_member(document, "format");
    if (format == nullptr) return refuse("", "not a selection file: \"format\" is missing");
    if (!format->is_string() || format->get<std::string>() != kSelectionFormat) {
        return refuse("/format", "not a selection file: \"format\" must be \"korvane-selection\", not " +
                                     describe(*format));
    }
    const Json* version = bridge::find_member(document, "version");
    if (version == nullptr) return refuse("", "\"version\" is missing");
    // The parser stores -1 as signed and 1.0 as floating point, so both are refused here.
    if (!version->is_number_unsigned()) {
        return refuse("/version", "\"version\" must be a whole number, not " + describe(*version));
    }
    // Compared at 64 bits: narrowed to 32 bits, 4294967297 would turn into 1 and pass.
    if (version->get<std::uint64_t>() != kSelectionVersion) {
        return refuse("/version", "version " + version->dump() + " is not supported; this Korvane reads version " +
                                      std::to_string(kSelectionVersion));
    }
    const Json* tweaks = bridge::find_member(document, "tweaks");
    if (tweaks == nullptr) return refuse("", "\"tweaks\" is missing");
    if (!tweaks->is_array()) {
        return refuse("/tweaks", "\"tweaks\" must be a list, not " + describe(*tweaks));
    }

    Selection selection;
    std::map<std::string, std::size_t> first_line;
    for (std::size_t i = 0; i < tweaks->size(); ++i) {
        const Json& item = (*tweaks)[i];
        const std::string at = "/tweaks/" + std::to_string(i);
        const std::string where = "tweaks[" + std::to_string(i) + "]";
        if (!item.is_object()) return refuse(at, where + " must be an object, not " + describe(item));
        const Json* id = bridge::find_member(item, "id");
        if (id == nullptr) return refuse(at, where + ": \"id\" is missing");
        // An empty id is refused as: not the text "".
        if (!id->is_string() || id->get<std::string>().empty()) {
            return refuse(at + "/id", where + ": \"id\" must be a non-empty text, not " + describe(*id));
        }
        SelectionItem read{id->get<std::string>(), std::nullopt};
        if (const Json* option = bridge::find_member(item, "option")) {
            if (!option->is_string() || option->get<std::string>().empty()) {
                return refuse(at + "/option",
                              where + ": \"option\" must be a non-empty text, not " + describe(*option));
            }
            read.option = option->get<std::string>();
        }
        const auto [earlier, first] = first_line.emplace(read.id, handler.line_of(at));
        if (!first) {
            return refuse(at, where + ": " + quoted_text(read.id) + " is listed twice (first on line " +
                                  std::to_string(earlier->second) + ")");
        }
        // Moved last, because the duplicate check and its message still need the id.
        selection.tweaks.push_back(std::move(read));
    }
    return selection;
}

std::string write_selection(const Selection& selection) {
    // An explicit array, so that an empty selection is written as [] and not null, which the
    // reader refuses. Ids are written unchecked; only non-empty, distinct ones read back.
    Json tweaks = Json::array();
    for (const SelectionItem& item : selection.tweaks) {
        Json entry{{"id", item.id}};
        // Without an option the member is left out, and it reads back as no option.
        if (item.option) entry["option"] = *item.option;
        tweaks.push_back(std::move(entry));
    }
    const Json document{{"format", kSelectionFormat}, {"version", kSelectionVersion}, {"tweaks", std::move(tweaks)}};
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string describe_selection_error(std::string_view file_name, const SelectionError& error) {
    std::string text(file_name);
    if (error.line > 0) text += ":" + std::to_string(error.line);
    return text + ": " + error.reason;
}

}  // namespace korvane::app
