// No OS code: whether a downloaded update package is the one the vendor signed for this version.
#include "services/update/package_signature.h"

#include "core/text/base64.h"
#include "services/signature/minisign.h"

namespace korvane::services::update {
namespace {

// Only these four characters bound the version word; a comma or any other character next to it
// makes the match fail.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Tries each place where the word occurs, not just the first. For version "1.2.3",
// "version:1.2.30" is found but followed by '0', so the search goes on one character later and can
// still accept a separate "version:1.2.3".
bool comment_names_version(std::string_view trusted_comment, std::string_view version) {
    // An empty version would leave the bare word "version:", which a comment such as "version:
    // 1.2" would match.
    if (version.empty()) return false;
    const std::string word = "version:" + std::string(version);
    for (std::size_t at = trusted_comment.find(word); at != std::string_view::npos;
         at = trusted_comment.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool starts = at == 0 || is_space(trusted_comment[at - 1]);
        const bool ends = end == trusted_comment.size() || is_space(trusted_comment[end]);
        if (starts && ends) return true;
    }
    return false;
}

Result<void, std::string> verify_package(std::string_view package, std::string_view signature_base64,
                                         std::string_view public_key, std::string_view version) {
    const auto signature_text = text::base64_decode(signature_base64);
    if (!signature_text) return fail(std::string("the manifest's signature is not base64"));
    // The trusted comment is read only from a successful result, so the version check below rests
    // on signed text.
    auto verified = signature::verify_minisign(package, *signature_text, public_key);
    if (!verified) return fail(std::move(verified).error());
    if (!comment_names_version(verified->trusted_comment, version)) {
        return fail("the signature is not for version " + std::string(version));
    }
    return {};
}

}  // namespace korvane::services::update
