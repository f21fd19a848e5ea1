// No OS code: selection files, as `korvane apply --from` and the page's import read them. What is
// accepted, written again, reads back the same; a refusal names a line of the file (or none) and
// a reason.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tweaks/selection_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = korvane::fuzz::as_text(data, size);
    const auto selection = korvane::tweaks::read_selection(text);
    if (!selection) {
        const auto& error = selection.error();
        FUZZ_CHECK(!error.reason.empty());
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        FUZZ_CHECK(error.line <= lines);
        return 0;
    }
    const std::string written = korvane::tweaks::write_selection(*selection);
    const auto again = korvane::tweaks::read_selection(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(*again == *selection);
    return 0;
}
