// No OS code: the salted hash of the computer's name, through libgcrypt.
#include "services/usage_ping/host_name_hash.h"

#include <gcrypt.h>

#include <array>
#include <vector>

#include "platform/random_bytes.h"
#include "services/signature/primitives.h"
#include "services/usage_ping/hex.h"
#include "services/usage_ping/stored_value.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {
namespace {

namespace reg = platform::registry;

// Stands in whenever no hash can be given, so the plain name is never returned.
constexpr std::string_view kUnknownHost = "Unknown";

// A REG_BINARY of the full length; anything else is replaced.
std::optional<std::vector<std::byte>> stored_salt(std::string_view key_path) {
    // The outer layer fails when the read fails, the inner one is empty when there is no value;
    // both count as having no salt.
    const auto stored = read_stored_value(key_path, kHostNameSaltValueName);
    if (!stored || !stored->has_value()) return std::nullopt;
    const reg::Value& value = **stored;
    if (value.type != reg::type::kBinary || value.data.size() != kHostNameSaltBytes) return std::nullopt;
    std::vector<std::byte> salt(value.data.size());
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::byte>(value.data[i]);
    return salt;
}

// A salt of the wrong type or length is treated like a missing one: a new one is made and written
// over it, which changes this machine's hash from then on.
std::optional<std::vector<std::byte>> get_or_create_salt(std::string_view key_path) {
    if (auto salt = stored_salt(key_path)) return salt;
    std::vector<std::byte> fresh(kHostNameSaltBytes);
    // No weaker source stands in here, unlike for the machine identifier: without random bytes
    // there is no salt and the ping says "Unknown".
    if (!platform::fill_random(fresh)) return std::nullopt;
    reg::Value value{reg::type::kBinary, {}};
    for (const std::byte byte : fresh) value.data.push_back(std::to_integer<std::uint8_t>(byte));
    // Best effort, as for the machine identifier.
    (void)tweaks::set_registry_value_exact(key_path, kHostNameSaltValueName, value);
    return fresh;
}

}  // namespace

// Salt first, then name, with no separator; changing the order or the salt length would change the
// hash of every machine.
std::optional<std::string> salted_name_hash(std::span<const std::byte> salt, std::string_view name) {
    if (!signature::ensure_crypto_ready()) return std::nullopt;
    // Built with an explicit length, because a random salt may hold zero bytes that would
    // otherwise end the text early.
    std::string message(reinterpret_cast<const char*>(salt.data()), salt.size());
    message += name;
    // The hash call is not told the buffer's size and writes the full SHA-256 digest, so this must
    // stay 32 bytes.
    std::array<std::byte, 32> digest{};
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), message.data(), message.size());
    return lower_hex(digest);
}

// The name is checked first, so a machine whose name cannot be read gets no salt stored.
std::string hostname_for_ping(const std::optional<std::string>& host_name, std::string_view key_path) {
    if (!host_name || host_name->empty()) return std::string(kUnknownHost);
    const auto salt = get_or_create_salt(key_path);
    if (!salt) return std::string(kUnknownHost);
    return salted_name_hash(*salt, *host_name).value_or(std::string(kUnknownHost));
}

}  // namespace korvane::services::usage_ping
