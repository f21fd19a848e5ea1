// No OS code: the two primitives minisign needs (BLAKE2b-512, Ed25519 verification), from libgcrypt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "services/signature/minisign_format.h"

namespace korvane::services::signature {

using Blake2b512 = std::array<std::uint8_t, 64>;

// Initialises libgcrypt on first use, once, from any thread; the failure is kept and repeated.
Result<void, std::string> ensure_crypto_ready();

Result<Blake2b512, std::string> blake2b_512(std::string_view message);

// Whether `signature` is `key`'s Ed25519 signature of `message`. The message must be short:
// libgcrypt aborts the process on large EdDSA inputs, so callers only pass digests and the
// bounded trusted comment, and anything over kMaxEd25519MessageBytes is refused here.
inline constexpr std::size_t kMaxEd25519MessageBytes = 64 + kMaxTrustedCommentBytes;
Result<bool, std::string> ed25519_verify(const Ed25519Key& key, std::string_view message,
                                         const Ed25519Signature& signature);

}  // namespace korvane::services::signature
