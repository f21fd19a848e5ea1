// No OS code: whether a downloaded update package is the one the vendor signed for this version.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::services::update {

// `signature_base64` is the manifest's "signature": the base64 of a .minisig text. The package
// is accepted only when that signature is prehashed, made by `public_key` (a key line or public
// key file), verifies over the exact bytes of `package`, and its trusted comment (which the
// global signature covers) carries the word "version:<version>", bounded by white space or the
// ends of the comment, so that a signed older package cannot be served as a newer one. The
// refusal is a lower-case reason.
Result<void, std::string> verify_package(std::string_view package, std::string_view signature_base64,
                                         std::string_view public_key, std::string_view version);

// Whether the trusted comment names `version` as above.
bool comment_names_version(std::string_view trusted_comment, std::string_view version);

}  // namespace korvane::services::update
