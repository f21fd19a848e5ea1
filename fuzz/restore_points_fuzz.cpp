// No OS code: what the restore-point listing script printed. The first line of the input is its
// error stream (usually empty), the rest its standard output, both raw bytes. The answer is a
// list of well-formed points or one of the listing's refusals, and either goes back over the
// bridge as valid JSON text.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "services/restore_points/listing.h"

namespace rp = korvane::services::restore_points;
using korvane::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [stderr_bytes, stdout_bytes] = korvane::fuzz::first_line(korvane::fuzz::as_text(data, size));
    const korvane::Reply reply = rp::read_restore_point_listing(stdout_bytes, stderr_bytes);
    if (reply) {
        FUZZ_CHECK(reply->is_array());
        FUZZ_CHECK(!reply->empty());
        for (const Json& point : *reply) {
            FUZZ_CHECK(point.is_object() && point.size() == 3);
            FUZZ_CHECK(point["sequence_number"].is_number_unsigned());
            FUZZ_CHECK(point["sequence_number"].get<std::uint64_t>() <= 0xFFFFFFFFu);
            FUZZ_CHECK(point["description"].is_string());
            FUZZ_CHECK(point["creation_time"].is_string());
        }
        // Throws (and so fails) on invalid UTF-8.
        (void)reply->dump(-1, ' ', false, Json::error_handler_t::strict);
        return 0;
    }
    const std::string& error = reply.error();
    FUZZ_CHECK(error == rp::kNoRestorePointsText || error.starts_with(rp::kPowerShellErrorPrefix) ||
               error.starts_with(rp::kParseErrorPrefix));
    (void)Json(error).dump(-1, ' ', false, Json::error_handler_t::strict);
    return 0;
}
