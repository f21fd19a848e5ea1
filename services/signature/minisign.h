// No OS code: checking a minisign signature over a message.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"
#include "services/signature/minisign_format.h"

namespace korvane::services::signature {

struct VerifiedSignature {
    // Covered by the global signature, so callers may rely on it (the updater looks for
    // "version:<v>" in it).
    std::string trusted_comment;
};

// Checks `signature_text` (a .minisig file) over the exact bytes of `message` with `key`:
// prehashed signatures only, made by that key, and both the signature and the global signature
// over the trusted comment must verify. The refusal is a lower-case reason such as "the signature
// does not verify".
Result<VerifiedSignature, std::string> verify_minisign(std::string_view message, std::string_view signature_text,
                                                       const PublicKey& key);

// The same with the key given as its key line or public key file text.
Result<VerifiedSignature, std::string> verify_minisign(std::string_view message, std::string_view signature_text,
                                                       std::string_view public_key_text);

}  // namespace korvane::services::signature
