// No OS code: reading what the restore-point listing script printed.
#include "services/restore_points/listing.h"

#include "core/bridge/bounded_json.h"
#include "core/bridge/json_reader.h"
#include "core/powershell/output_text.h"

namespace korvane::services::restore_points {
namespace {

using bridge::ReadResult;

// Windows keeps a few dozen restore points at most; each line is well under 1 KiB.
constexpr std::size_t kMaxListingBytes = 1024 * 1024;
// An array of flat objects.
constexpr std::size_t kMaxListingDepth = 8;

// One wire-format object {"seq":N,"desc":"...","time":"..."} as a RestorePoint; other keys
// are ignored.
ReadResult<Json> read_point(const Json& item) {
    if (!item.is_object()) return fail(bridge::invalid_type(item, "struct RestorePoint"));
    const auto field = [&](std::string_view key, auto read) -> decltype(read(item)) {
        const Json* member = bridge::find_member(item, key);
        if (member == nullptr) return fail(bridge::missing_field(key));
        return read(*member);
    };
    auto seq = field("seq", bridge::read_u32);
    if (!seq) return fail(std::move(seq).error());
    auto desc = field("desc", bridge::read_string);
    if (!desc) return fail(std::move(desc).error());
    auto time = field("time", bridge::read_string);
    if (!time) return fail(std::move(time).error());
    return Json{{"sequence_number", *seq}, {"description", std::move(desc).value()},
                {"creation_time", std::move(time).value()}};
}

// nlohmann prefixes its messages with "[json.exception.<kind>.<id>] "; the user gets the rest.
// A syntax error quotes the bytes last read, which can stop inside a character: the message is
// decoded again so that the refusal stays valid UTF-8.
std::string reader_message(const std::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return powershell::decode_lossy(text);
}

ReadResult<Json> parse_wire_format(const std::string& text) {
    // The JSON reader takes a NUL byte for the end of its input, so whatever followed one would
    // pass unread; a NUL never belongs in the output.
    if (const auto nul = text.find('\0'); nul != std::string::npos) {
        return fail("syntax error: a NUL byte at position " + std::to_string(nul + 1));
    }
    auto read = bridge::read_bounded_json(text, {kMaxListingBytes, kMaxListingDepth});
    if (!read && read.error().kind != bridge::JsonRefusal::NotJson) return fail("the listing " + read.error().reason);
    Json document;
    if (read) {
        document = std::move(read).value();
    } else {
        // Parsed again, within the same bounds, only to say where the text stops being JSON.
        try {
            document = Json::parse(text);
        } catch (const Json::exception& error) {
            return fail(reader_message(error));
        }
    }
    auto points = bridge::read_list<Json>(document, read_point);
    if (!points) return fail(std::move(points).error());
    return Json(std::move(points).value());
}

// No points listed: the error stream when there is one, else the hint about rights.
Reply empty_listing(std::string_view stderr_bytes) {
    const std::string errors(powershell::trim_white_space(powershell::decode_lossy(stderr_bytes)));
    if (!errors.empty()) return fail(std::string(kPowerShellErrorPrefix) + errors);
    return fail(std::string(kNoRestorePointsText));
}

}  // namespace

Reply read_restore_point_listing(std::string_view stdout_bytes, std::string_view stderr_bytes) {
    const std::string output(powershell::trim_white_space(powershell::decode_lossy(stdout_bytes)));
    if (output.empty() || output == "[]" || output == "null") return empty_listing(stderr_bytes);
    auto points = parse_wire_format(output);
    if (!points) {
        return fail(std::string(kParseErrorPrefix) + points.error() + std::string(kRawSeparator) + output);
    }
    // An empty array written another way ("[ ]") lists nothing either: never an empty answer.
    if (points->empty()) return empty_listing(stderr_bytes);
    return std::move(points).value();
}

}  // namespace korvane::services::restore_points
