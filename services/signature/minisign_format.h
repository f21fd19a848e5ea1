// No OS code: reading minisign public keys and signature files (no cryptography here).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace korvane::services::signature {

using KeyId = std::array<std::uint8_t, 8>;
using Ed25519Key = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// minisign refuses longer trusted comments, and the global signature is computed over the whole
// comment in one piece, so nothing longer is ever handed to the verifier.
inline constexpr std::size_t kMaxTrustedCommentBytes = 1024;

struct PublicKey {
    KeyId key_id{};
    Ed25519Key key{};
};

enum class SignatureAlgorithm {
    Prehashed,  // "ED": Ed25519 over the BLAKE2b-512 digest of the message
    Legacy,     // "Ed": Ed25519 over the whole message
};

struct SignatureFile {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    KeyId key_id{};
    Ed25519Signature signature{};
    std::string trusted_comment;  // the text after "trusted comment: ", without the line break
    Ed25519Signature global_signature{};
};

// The base64 key line (base64 of "Ed", the 8-byte key id and the 32-byte key), or the whole
// public key file: an "untrusted comment:" line followed by the key line. Surrounding white
// space and CR LF line breaks are accepted.
Result<PublicKey, std::string> parse_public_key(std::string_view text);

// The four lines of a .minisig file: "untrusted comment: ...", the base64 signature ("ED" or
// "Ed", key id, 64 bytes), "trusted comment: ...", the base64 global signature. Line breaks may
// be LF or CR LF; only empty lines may follow.
Result<SignatureFile, std::string> parse_signature_file(std::string_view text);

// A key id as minisign prints it: the 8 bytes read as a little-endian number, in upper-case
// hexadecimal ("CCF51F813439FE5F").
std::string key_id_text(const KeyId& key_id);

}  // namespace korvane::services::signature
