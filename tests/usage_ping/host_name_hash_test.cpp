/*
 * Checks what a ping sends in place of the computer's name: SHA-256 over a salt and the name,
 * written as lower-case hex. The first test calls the pure hash with fixed salts. The others run
 * hostname_for_ping against a sandboxed registry key, then read the salt it left there and feed it
 * back into salted_name_hash, so the stored salt and the returned hash must agree.
 */
#include "services/usage_ping/host_name_hash.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/registry_sandbox.h"
#include "tweaks/registry_writer.h"

namespace korvane::services::usage_ping {
namespace {

namespace reg = platform::registry;

std::array<std::byte, 32> counting_salt() {
    std::array<std::byte, 32> salt{};
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::byte>(i);
    return salt;
}

// Expected digests from an independent SHA-256 (Python's hashlib) over salt + UTF-8 name.
TEST(SaltedNameHash, Sha256OfTheSaltThenTheName) {
    const auto salt = counting_salt();
    // The spans borrow from the local salt, which outlives the table. The first row has an empty
    // salt, so its digest is that of "abc" alone, and a mismatch there points at the hashing and
    // not at how salt and name are joined.
    const struct {
        std::span<const std::byte> salt;
        const char* name;
        const char* hash;
    } cases[] = {
        {{}, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {salt, "Alice's PC", "02abe60f6ee08ac31597f599a216bd4071919e9e11a4c21fa102fbafa38ede3f"},
        {salt, "\xD0\x94\xD0\x95\xD0\xA1\xD0\x9A\xD0\xA2\xD0\x9E\xD0\x9F",
         "8a3fff1841d7c3d6c9f16180cdad95178e414f4d38645a529a9cd74f25b60b16"},
    };
    for (const auto& c : cases) EXPECT_EQ(salted_name_hash(c.salt, c.name), c.hash) << c.name;
}

class HostNameForPingTest : public testing::RegistrySandbox {
protected:
    std::string key_path(const char* leaf = "Telemetry") const { return "HKCU\\" + base() + "\\" + leaf; }
    std::optional<reg::Value> salt(const char* leaf = "Telemetry") const {
        auto value = read(reg::Hive::CurrentUser, base() + "\\" + leaf, std::string(kHostNameSaltValueName));
        if (!value) return std::nullopt;
        return *value;
    }
};

TEST_F(HostNameForPingTest, TheNameGoesAsItsHashWithThisMachinesSalt) {
    // This call has to come before the salt is read, because it is what creates the salt.
    const std::string hash = hostname_for_ping("Alice's PC", key_path());
    const auto stored = salt();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, reg::type::kBinary);
    ASSERT_EQ(stored->data.size(), kHostNameSaltBytes);
    std::vector<std::byte> bytes;
    for (const std::uint8_t byte : stored->data) bytes.push_back(static_cast<std::byte>(byte));
    EXPECT_EQ(hash, salted_name_hash(bytes, "Alice's PC"));
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;

    // The same machine says the same thing every time; another machine (another salt) does not.
    EXPECT_EQ(hostname_for_ping("Alice's PC", key_path()), hash);
    EXPECT_EQ(salt(), stored);
    // This key holds no salt yet, so the call makes another one and the same name hashes
    // differently.
    EXPECT_NE(hostname_for_ping("Alice's PC", key_path("Elsewhere")), hash);
    EXPECT_NE(hostname_for_ping("Bob's PC", key_path()), hash);
}

TEST_F(HostNameForPingTest, NoNameIsUnknownAndMakesNoSalt) {
    EXPECT_EQ(hostname_for_ping(std::nullopt, key_path()), "Unknown");
    EXPECT_EQ(hostname_for_ping("", key_path()), "Unknown");
    EXPECT_FALSE(salt());
}

TEST_F(HostNameForPingTest, ASaltOfTheWrongShapeIsReplaced) {
    // The first value has the right type but the wrong length, the second the wrong type. The
    // second round overwrites the good salt that the first one left.
    for (const auto& [value, type] : {std::pair{"0011", "Binary"}, std::pair{"salt", "String"}}) {
        ASSERT_TRUE(tweaks::set_registry_value(key_path(), kHostNameSaltValueName, value, type));
        const std::string hash = hostname_for_ping("host", key_path());
        EXPECT_EQ(hash.size(), 64u) << type;
        EXPECT_EQ(salt()->type, reg::type::kBinary) << type;
        EXPECT_EQ(salt()->data.size(), kHostNameSaltBytes) << type;
    }
}

}  // namespace
}  // namespace korvane::services::usage_ping
