// No OS code: accepting, keeping and taking up the refreshed catalogue.
#include "services/web_service/catalogue_store.h"

#include "platform/files.h"
#include "platform/machine_data.h"
#include "services/tweak_workflow/operations.h"
#include "services/web_service/catalogue_refresh.h"
#include "tweaks/catalogue_in_use.h"

namespace korvane::services::web_service {
namespace {

// Windows error codes 2 (file not found) and 3 (path not found). take_up_kept_catalogue reads
// either one on the catalogue file as "nothing was kept", not as a failure.
constexpr std::uint32_t kKeptFileMissing = 2;
constexpr std::uint32_t kKeptFolderMissing = 3;
constexpr std::size_t kMaxKeptSignatureBytes = 16 * 1024;

bool is_comment_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Result<void, std::string> keep_for_next_start(std::string_view catalogue, std::string_view signature) {
    auto folder = platform::machine_data_folder();
    if (!folder) return fail("cannot keep it: " + folder.error().message);
    // The signature last: a catalogue without its signature is never taken up.
    if (auto written = platform::replace_file_atomically(*folder / kKeptCatalogueName, catalogue); !written) {
        return fail("cannot keep it: " + written.error().message);
    }
    // Each file is replaced atomically, the pair is not. If this write fails after the first
    // succeeded, a changed catalogue lies beside the earlier signature, and the signature check at
    // the next start refuses it.
    if (auto written = platform::replace_file_atomically(*folder / kKeptSignatureName, signature); !written) {
        return fail("cannot keep it: " + written.error().message);
    }
    return {};
}

}  // namespace

// Tries each "version:" in turn and answers the first well-formed one. In "subversion:3
// version:12" the first match follows a 'b', not white space, so it is passed over and the answer
// is 12.
std::optional<std::uint32_t> catalogue_version_in(std::string_view comment) {
    constexpr std::string_view kWord = "version:";
    for (std::size_t at = comment.find(kWord); at != std::string_view::npos; at = comment.find(kWord, at + 1)) {
        if (at > 0 && !is_comment_space(comment[at - 1])) continue;
        std::size_t end = at + kWord.size();
        std::uint64_t value = 0;
        std::size_t digits = 0;
        // Ten digits are enough for 4294967295, the largest version, and cannot overflow 64 bits.
        // An eleventh digit stays at `end` and fails the white-space test below, as the 'a' in
        // "version:12a" does; 4294967296 fails the range test.
        while (end < comment.size() && comment[end] >= '0' && comment[end] <= '9' && digits < 10) {
            value = value * 10 + static_cast<std::uint64_t>(comment[end] - '0');
            ++end;
            ++digits;
        }
        if (digits == 0 || value > 0xFFFFFFFFu || (end < comment.size() && !is_comment_space(comment[end]))) continue;
        return static_cast<std::uint32_t>(value);
    }
    return std::nullopt;
}

// The signature is verified before the catalogue is parsed, so unsigned bytes never reach the
// parser. Adoption comes last: a refusal at an earlier step leaves the catalogue in use as it was.
Result<void, std::string> accept_signed_catalogue(std::string_view catalogue, std::string_view signature,
                                                  std::string_view public_key) {
    auto comment = verified_comment(catalogue, signature, public_key);
    if (!comment) return fail(std::move(comment).error());
    const auto version = catalogue_version_in(*comment);
    if (!version) return fail(std::string("its signature names no catalogue version"));
    auto parsed = tweaks::parse_catalogue(catalogue);
    if (!parsed) return fail(std::move(parsed).error());
    return tweaks::adopt_catalogue(
        tweaks::CatalogueInUse{std::move(parsed).value(), *version, std::string(tweaks::kServiceSource)});
}

Result<Json, std::string> refresh_catalogue(std::string_view service_url, std::string_view public_key) {
    auto fetched = fetch_catalogue(service_url, public_key, kCatalogueRefreshTimeout);
    if (!fetched) return fail(std::move(fetched).error());
    // fetch_catalogue's own refusals already begin with "Catalogue refresh failed: ", so the
    // prefix is added only to those from here.
    if (auto accepted = accept_signed_catalogue(fetched->catalogue, fetched->signature, public_key); !accepted) {
        return fail("Catalogue refresh failed: " + accepted.error());
    }
    // In use from now on; a copy that cannot be kept costs only the next start's refresh.
    (void)keep_for_next_start(fetched->catalogue, fetched->signature);
    return services::tweak_workflow::catalogue_answer();
}

std::optional<std::string> take_up_kept_catalogue(std::string_view public_key) {
    auto folder = platform::machine_data_folder_to_read();  // the signature is what is trusted
    if (!folder) return folder.error().message;
    auto catalogue = platform::read_regular_file(*folder / kKeptCatalogueName, tweaks::kCatalogueMaxBytes);
    if (!catalogue) {
        const auto code = catalogue.error().code;
        // Only a missing catalogue file is passed over in silence; any other read error is
        // reported.
        if (code == kKeptFileMissing || code == kKeptFolderMissing) return std::nullopt;
        return catalogue.error().message;
    }
    auto signature = platform::read_regular_file(*folder / kKeptSignatureName, kMaxKeptSignatureBytes);
    // A missing signature is reported, unlike a missing catalogue: keep_for_next_start writes the
    // catalogue first, so a catalogue alone means the saving was cut short.
    if (!signature) return signature.error().message;
    if (auto accepted = accept_signed_catalogue(*catalogue, *signature, public_key); !accepted) return accepted.error();
    return std::nullopt;
}

}  // namespace korvane::services::web_service
