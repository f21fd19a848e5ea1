// No OS code: reading and writing selection files. The reader parses through a SAX handler of
// its own that builds the document, notes the line of the values a refusal may name, and stops
// at the first duplicate member name or a level too deep.
#include "tweaks/selection_file.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "core/bridge/json.h"
#include "platform/files.h"

namespace korvane::tweaks {
namespace {

// The document as read. Members by name (std::map): finding one, and refusing a name given twice,
// stays cheap however many members an object has.
using Document = nlohmann::json;

// A character iterator that publishes how far the parser has read.
class TrackedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedIterator(const char* at, const char** read_up_to) : at_(at), read_up_to_(read_up_to) {}
    reference operator*() const { return *at_; }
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

std::string too_large_reason() {
    return "the file is larger than " + std::to_string(kSelectionFileCap / 1024) +
           " KB, too large for a selection file";
}

// Builds the document and keeps, per JSON pointer, the line where the value (or, inside an
// object, its member name) stands, for the levels the format has (deeper values are never named
// in a refusal).
class SelectionSaxReader final : public nlohmann::json_sax<Document> {
public:
    SelectionSaxReader(std::string_view text, const char** read_up_to) : text_(text), read_up_to_(read_up_to) {}

    bool null() override { return add(Document(nullptr)); }
    bool boolean(bool value) override { return add(Document(value)); }
    bool number_integer(number_integer_t value) override { return add(Document(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Document(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Document(value)); }
    bool string(string_t& value) override { return add(Document(std::move(value))); }
    bool binary(binary_t& value) override { return add(Document::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(Document::object()); }
    bool start_array(std::size_t) override { return open(Document::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        const std::size_t line = current_line();
        if (frame.container->contains(name)) {
            error_ = SelectionError{line, "\"" + name + "\" is given twice in the same object"};
            return false;
        }
        frame.pending_name = std::move(name);
        frame.pending_line = line;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& failure) override {
        error_ = SelectionError{line_at(position == 0 ? 0 : position - 1), syntax_reason(failure.what())};
        return false;
    }

    Document& document() { return document_; }
    const std::optional<SelectionError>& error() const { return error_; }
    // The line of the value at `pointer` ("" the document, "/tweaks/0/id"), or 0 when unknown.
    std::size_t line_of(const std::string& pointer) const {
        const auto found = lines_.find(pointer);
        return found == lines_.end() ? 0 : found->second;
    }

private:
    // The document, a member of it, an item of its list, a member of an item.
    static constexpr std::size_t kNamedLevels = 3;

    struct Frame {
        Document* container;
        std::string path;
        std::size_t next_index = 0;
        std::string pending_name;
        std::size_t pending_line = 0;
    };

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
        const auto column = what.find("column ");
        if (column != std::string_view::npos) {
            const auto colon = what.find(": ", column);
            if (colon != std::string_view::npos) return std::string(what.substr(colon + 2));
        }
        return std::string(what);
    }

    // Puts the value in its place (the document, the open list, or the open object under the
    // member name just read), notes its pointer and line at the levels that are named, and answers
    // where it now is with that pointer. The place stays valid while the value is open: only the
    // innermost open container grows.
    std::pair<Document*, std::string> place(Document value) {
        if (frames_.empty()) {
            lines_.emplace("", current_line());
            document_ = std::move(value);
            return {&document_, ""};
        }
        // Pointers are built only where they are named: deeper down, copying long paths for
        // every value would cost far more than the text.
        const bool named = frames_.size() <= kNamedLevels;
        Frame& frame = frames_.back();
        std::string pointer;
        if (frame.container->is_array()) {
            if (named) {
                pointer = frame.path + "/" + std::to_string(frame.next_index);
                lines_.emplace(pointer, current_line());
            }
            ++frame.next_index;
            frame.container->push_back(std::move(value));
            return {&frame.container->back(), std::move(pointer)};
        }
        if (named) {
            pointer = frame.path + "/" + escape_pointer(frame.pending_name);
            lines_.emplace(pointer, frame.pending_line);
        }
        auto& members = frame.container->get_ref<Document::object_t&>();
        Document* placed = &members.emplace(std::move(frame.pending_name), std::move(value)).first->second;
        return {placed, std::move(pointer)};
    }

    bool add(Document value) {
        place(std::move(value));
        return true;
    }

    // Refused as soon as it is one level too deep: the rest of the text is never read, so a
    // text of nothing but "[" costs a few dozen bytes of reading.
    bool open(Document container) {
        if (frames_.size() >= kSelectionMaxDepth) {
            error_ = SelectionError{current_line(), "lists and objects nest more than " +
                                                         std::to_string(kSelectionMaxDepth) + " levels deep"};
            return false;
        }
        auto [placed, pointer] = place(std::move(container));
        frames_.push_back(Frame{placed, std::move(pointer), 0, {}, 0});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    std::size_t current_line() { return line_at(static_cast<std::size_t>(*read_up_to_ - text_.data())); }

    // Lines are counted forward from the last answer, so the whole parse counts each byte once.
    std::size_t line_at(std::size_t offset) {
        offset = std::min(offset, text_.size());
        if (offset < counted_to_) {
            counted_to_ = 0;
            counted_line_ = 1;
        }
        for (; counted_to_ < offset; ++counted_to_) {
            if (text_[counted_to_] == '\n') ++counted_line_;
        }
        return counted_line_;
    }

    std::string_view text_;
    const char** read_up_to_;
    Document document_;
    std::vector<Frame> frames_;
    std::map<std::string, std::size_t> lines_;
    std::optional<SelectionError> error_;
    std::size_t counted_to_ = 0;
    std::size_t counted_line_ = 1;
};

const Document* member(const Document& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::string quoted_text(const std::string& text) {
    return Document(text).dump(-1, ' ', false, Document::error_handler_t::replace);
}

// How a value that has the wrong kind is named in a refusal.
std::string describe(const Document& value) {
    switch (value.type()) {
        case Document::value_t::null: return "null";
        case Document::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Document::value_t::string: return "the text " + quoted_text(value.get<std::string>());
        case Document::value_t::array: return "a list";
        case Document::value_t::object: return "an object";
        default: return "the number " + value.dump();
    }
}

}  // namespace

Result<Selection, SelectionError> read_selection(std::string_view text) {
    if (text.size() > kSelectionFileCap) return fail(SelectionError{0, too_large_reason()});
    const char* read_up_to = text.data();
    SelectionSaxReader reader(text, &read_up_to);
    const bool parsed = Document::sax_parse(TrackedIterator(text.data(), &read_up_to),
                                            TrackedIterator(text.data() + text.size(), &read_up_to), &reader);
    if (!parsed || reader.error()) {
        return fail(reader.error().value_or(SelectionError{1, "the file is not JSON"}));
    }
    const Document& document = reader.document();
    const auto refuse = [&reader](const std::string& pointer, std::string reason) {
        return fail(SelectionError{reader.line_of(pointer), std::move(reason)});
    };

    if (!document.is_object()) return refuse("", "not a selection file: the file must hold one JSON object");
    const Document* format = member(document, "format");
    if (format == nullptr) return refuse("", "not a selection file: \"format\" is missing");
    if (!format->is_string() || format->get<std::string>() != kSelectionFormat) {
        return refuse("/format", "not a selection file: \"format\" must be \"korvane-selection\", not " +
                                     describe(*format));
    }
    const Document* version = member(document, "version");
    if (version == nullptr) return refuse("", "\"version\" is missing");
    if (!version->is_number_unsigned()) {
        return refuse("/version", "\"version\" must be a whole number, not " + describe(*version));
    }
    if (version->get<std::uint64_t>() != kSelectionVersion) {
        return refuse("/version", "version " + version->dump() + " is not supported; this Korvane reads version " +
                                      std::to_string(kSelectionVersion));
    }
    const Document* tweaks = member(document, "tweaks");
    if (tweaks == nullptr) return refuse("", "\"tweaks\" is missing");
    if (!tweaks->is_array()) {
        return refuse("/tweaks", "\"tweaks\" must be a list, not " + describe(*tweaks));
    }

    Selection selection;
    std::map<std::string, std::size_t> first_line;
    for (std::size_t i = 0; i < tweaks->size(); ++i) {
        const Document& item = (*tweaks)[i];
        const std::string at = "/tweaks/" + std::to_string(i);
        const std::string where = "tweaks[" + std::to_string(i) + "]";
        if (!item.is_object()) return refuse(at, where + " must be an object, not " + describe(item));
        const Document* id = member(item, "id");
        if (id == nullptr) return refuse(at, where + ": \"id\" is missing");
        if (!id->is_string() || id->get<std::string>().empty()) {
            return refuse(at + "/id", where + ": \"id\" must be a non-empty text, not " + describe(*id));
        }
        SelectionItem read{id->get<std::string>(), std::nullopt};
        if (const Document* option = member(item, "option")) {
            if (!option->is_string() || option->get<std::string>().empty()) {
                return refuse(at + "/option",
                              where + ": \"option\" must be a non-empty text, not " + describe(*option));
            }
            read.option = option->get<std::string>();
        }
        const auto [earlier, first] = first_line.emplace(read.id, reader.line_of(at));
        if (!first) {
            return refuse(at, where + ": " + quoted_text(read.id) + " is listed twice (first on line " +
                                  std::to_string(earlier->second) + ")");
        }
        selection.tweaks.push_back(std::move(read));
    }
    return selection;
}

std::string write_selection(const Selection& selection) {
    Json tweaks = Json::array();
    for (const SelectionItem& item : selection.tweaks) {
        Json entry{{"id", item.id}};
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

std::string describe_read_failure(std::string_view file_name, const platform::OsError& error) {
    std::string text(file_name);
    switch (error.code) {
        case platform::file_error::kTooLarge: return text + ": " + too_large_reason();
        case platform::file_error::kNotRegularFile:
            return text + ": the file cannot be read: it is a folder, a pipe or a device, not a regular file";
        default: return text + ": the file cannot be read: " + error.message;
    }
}

Result<Selection, std::string> read_selection_file(const std::filesystem::path& file, std::string_view shown_name) {
    auto text = platform::read_regular_file(file, kSelectionFileCap);
    if (!text) return fail(describe_read_failure(shown_name, text.error()));
    auto selection = read_selection(*text);
    if (!selection) return fail(describe_selection_error(shown_name, selection.error()));
    return std::move(selection).value();
}

}  // namespace korvane::tweaks
