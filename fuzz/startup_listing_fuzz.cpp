// No OS code: the Startup-folder script's lines ("name|||target|||hive"), as the runner hands
// them over (decoded, invalid UTF-8 replaced), then sorted as the listing sorts them. Every
// entry has a name and fields free of line breaks, and sorting keeps every entry.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/powershell/output_text.h"
#include "fuzz/fuzz_check.h"
#include "services/startup_programs/listing.h"

namespace sp = korvane::services::startup_programs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string output = korvane::powershell::decode_lossy(korvane::fuzz::as_text(data, size));
    std::vector<sp::StartupProgram> programs = sp::read_folder_listing(output);
    for (const sp::StartupProgram& program : programs) {
        FUZZ_CHECK(!program.name.empty());
        for (const std::string* field : {&program.name, &program.command, &program.hive}) {
            FUZZ_CHECK(field->find('\n') == std::string::npos);
            FUZZ_CHECK(field->find("|||") == std::string::npos);
            // Trimmed: no white space left at either end.
            FUZZ_CHECK(korvane::powershell::trim_white_space(*field) == *field);
        }
        (void)sp::to_json(program).dump(-1, ' ', false, korvane::Json::error_handler_t::strict);
    }
    std::vector<sp::StartupProgram> sorted = programs;
    sp::sort_by_lower_case_name(sorted);
    FUZZ_CHECK(sorted.size() == programs.size());
    FUZZ_CHECK(std::is_permutation(sorted.begin(), sorted.end(), programs.begin(), programs.end()));
    return 0;
}
