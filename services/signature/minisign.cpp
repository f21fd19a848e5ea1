// No OS code: checking a minisign signature over a message.
#include "services/signature/minisign.h"

#include "services/signature/primitives.h"

namespace korvane::services::signature {

Result<VerifiedSignature, std::string> verify_minisign(std::string_view message, std::string_view signature_text,
                                                       const PublicKey& key) {
    auto parsed = parse_signature_file(signature_text);
    if (!parsed) return fail(std::move(parsed).error());
    const SignatureFile& file = *parsed;

    // Legacy signatures sign the whole message with Ed25519, which libgcrypt cannot take for
    // large messages (it aborts), and minisign itself no longer makes them by default.
    if (file.algorithm == SignatureAlgorithm::Legacy) {
        return fail(std::string("the signature uses minisign's legacy format; only prehashed signatures are accepted"));
    }
    if (file.key_id != key.key_id) {
        return fail("the signature was made with another key (key id " + key_id_text(file.key_id) + ", expected " +
                    key_id_text(key.key_id) + ")");
    }

    const auto digest = blake2b_512(message);
    if (!digest) return fail(digest.error());
    const std::string_view digest_bytes(reinterpret_cast<const char*>(digest->data()), digest->size());
    const auto signature_ok = ed25519_verify(key.key, digest_bytes, file.signature);
    if (!signature_ok) return fail(signature_ok.error());
    if (!*signature_ok) return fail(std::string("the signature does not verify"));

    // The global signature binds the trusted comment to this very signature.
    std::string global_message(reinterpret_cast<const char*>(file.signature.data()), file.signature.size());
    global_message += file.trusted_comment;
    const auto comment_ok = ed25519_verify(key.key, global_message, file.global_signature);
    if (!comment_ok) return fail(comment_ok.error());
    if (!*comment_ok) return fail(std::string("the trusted comment does not verify"));

    return VerifiedSignature{file.trusted_comment};
}

Result<VerifiedSignature, std::string> verify_minisign(std::string_view message, std::string_view signature_text,
                                                       std::string_view public_key_text) {
    const auto key = parse_public_key(public_key_text);
    if (!key) return fail(key.error());
    return verify_minisign(message, signature_text, *key);
}

}  // namespace korvane::services::signature
